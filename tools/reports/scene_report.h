// What `vistrada scene info` prints of a loaded scene stream: a text summary,
// or one JSON object (docs/scene-info-json.md).
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace vistrada {
class KyrStream;
}

namespace vistrada::tools {

nlohmann::ordered_json scene_to_json(KyrStream& stream, const std::string& path);
void print_scene_summary(KyrStream& stream, const std::string& path, std::FILE* out);
// The scene's text tree, every object expanded once, as `scene dump` writes
// it: the same from run to run (objects named by their place in save
// order, not their address) and names printable.
std::string scene_dump_text(KyrStream& stream, const std::string& path);

}  // namespace vistrada::tools
