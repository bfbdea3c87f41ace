// Parameters as JSON: their whole state for `vistrada info --json`, and
// their value at a tick for `vistrada eval`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vistrada {
class Effect;
class FileList;
class Gizmo;
class Parameter;
}  // namespace vistrada

namespace vistrada::tools {

// A float as a JSON number that reads back to the same single-precision
// value, in its shortest form.
nlohmann::ordered_json float_json(float value);

nlohmann::ordered_json gizmos_json(Effect& effect, FileList& files);
nlohmann::ordered_json parameter_json(Parameter& parameter, FileList& files);
// The parameter's value at an effect-local tick.
nlohmann::ordered_json parameter_value_json(Parameter& parameter, int32_t tick, FileList& files);

}  // namespace vistrada::tools
