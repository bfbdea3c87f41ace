/*
 * Turns parameters, their controllers and an effect's gizmos into ordered JSON, whose keys keep
 * the order they are added in. parameter_json finds the concrete kind by dynamic_cast, adds that
 * kind's fields and then hangs the controller with its keys underneath; gizmos_json collects those
 * objects per gizmo. parameter_value_json probes the kinds the same way but reports one value at a
 * tick. Files appear as their index in the caller's FileList, so that same list is needed to make
 * sense of the numbers.
 */
#include "tools/reports/parameter_json.h"

#include <charconv>
#include <cstdlib>

#include "player/controller.h"
#include "player/effect.h"
#include "player/file_key.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/text_parameter.h"
#include "player/value_key.h"

namespace vistrada::tools {

using json = nlohmann::ordered_json;

// Widening 0.1f straight to double would print 0.10000000149011612. to_chars gives the shortest
// text that still identifies the float, "0.1", and strtod turns it into the double nearest 0.1,
// which prints as 0.1.
json float_json(float value) {
    char text[32];
    // to_chars writes no terminator, so one byte is held back for the one strtod needs.
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return json(std::strtod(text, nullptr));
}

namespace {

// A single channel becomes a bare number instead of an array of one: {1.5} gives 1.5, {1.5, 2.5}
// gives [1.5,2.5].
json floats_json(const float* values, int count) {
    if (count == 1) return float_json(values[0]);
    json array = json::array();
    for (int i = 0; i < count; ++i) array.push_back(float_json(values[i]));
    return array;
}

// Null stands both for no file and for a handle the list does not hold, so a negative index never
// reaches the output.
json file_index_json(FileList& files, FileHandle* file) {
    const int32_t index = file ? files.index_of(file) : -1;
    return index >= 0 ? json(index) : json(nullptr);
}

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing, which lets
// callers try one kind after another.
template <typename P>
P* as(Parameter& parameter) {
    return dynamic_cast<P*>(&parameter);
}

// Value, min and max of the float-channel kinds, whichever this is.
template <typename P>
bool float_fields(Parameter& parameter, json& out) {
    P* typed = as<P>(parameter);
    // Leaves out untouched on a mismatch, so the next kind can be tried on the same object.
    if (!typed) return false;
    constexpr int n = int(std::tuple_size_v<typename P::Values>);
    out["value"] = floats_json(typed->constant().data(), n);
    out["min"] = floats_json(typed->get_min(), n);
    out["max"] = floats_json(typed->get_max(), n);
    out["increment"] = float_json(typed->get_increment());
    return true;
}

// The controller decides which accessor fits, and the key is dereferenced at once, so index must
// lie below get_key_count().
json key_json(Controller& controller, int index, FileList& files) {
    if (controller.is_file_controller()) {
        FileKey& key = *controller.file_key(index);
        return json{{"time", key.get_time()},
                    {"flags", key.get_flags()},
                    {"file", file_index_json(files, key.file)},
                    {"offset", key.time_offset},
                    {"scale", float_json(key.time_scale)}};
    }
    ValueKey& key = *controller.value_key(index);
    return json{{"time", key.get_time()},
                {"flags", key.get_flags()},
                {"values", floats_json(key.values, key.channels())},
                {"ease_in", float_json(key.ease_in)},
                {"ease_out", float_json(key.ease_out)},
                {"tension", float_json(key.tension)},
                {"continuity", float_json(key.continuity)},
                {"bias", float_json(key.bias)}};
}

// Null means no controller at all, which differs from a controller whose "keys" array is empty.
json controller_json(Controller* controller, FileList& files) {
    if (!controller) return nullptr;
    json keys = json::array();
    for (int i = 0; i < controller->get_key_count(); ++i) keys.push_back(key_json(*controller, i, files));
    return json{{"type", controller->get_type()},
                {"channels", controller->get_channel_count()},
                {"before", controller->get_before_mode()},
                {"after", controller->get_after_mode()},
                {"keys", keys}};
}

}  // namespace

// A kind that no branch below recognises still gets the common fields and its controller, just no
// "value".
json parameter_json(Parameter& parameter, FileList& files) {
    json out{{"id", parameter.get_id()},
             {"name", parameter.get_name()},
             {"type", parameter.get_type()},
             {"flags", parameter.get_flags()},
             {"style", parameter.get_style()}};
    // The float branch of this chain has an empty body because float_fields fills out while the
    // condition is tested, and || stops at the first kind that fits.
    if (auto* integer = as<IntParameter>(parameter)) {
        out["value"] = integer->constant();
        out["min"] = integer->get_min();
        out["max"] = integer->get_max();
        out["increment"] = integer->increment();
        json labels = json::array();
        for (int i = 0; i < integer->get_label_count(); ++i)
            labels.push_back(json{{"value", integer->get_label_value(i)}, {"text", integer->get_label_text(i)}});
        out["labels"] = labels;
    } else if (float_fields<FloatParameter>(parameter, out) || float_fields<Vector2Parameter>(parameter, out) ||
               float_fields<Vector3Parameter>(parameter, out)) {
    } else if (auto* color = as<ColorParameter>(parameter)) {
        out["value"] = floats_json(color->constant().data(), 4);
    } else if (auto* text = as<TextParameter>(parameter)) {
        // Text is read at tick 0, as are a file parameter's offset and scale below, while the file
        // itself is the constant one.
        out["value"] = text->get_value(0);
    } else if (auto* file = as<FileParameter>(parameter)) {
        const ClassId accepted = file->get_accepted_class();
        out["value"] = json{{"file", file_index_json(files, file->constant_file())},
                            {"offset", file->get_time_offset(0)},
                            {"scale", float_json(file->get_time_scale(0))},
                            {"accepts_super_class", file->get_accepted_super_class().value},
                            {"accepts_class_id", json::array({accepted.first, accepted.second})}};
    }
    out["controller"] = controller_json(parameter.get_controller(), files);
    return out;
}

json gizmos_json(Effect& effect, FileList& files) {
    json gizmos = json::array();
    for (int g = 0; g < effect.get_gizmo_count(); ++g) {
        Gizmo* gizmo = effect.get_gizmo(g);
        // Null slots are dropped, so array positions can differ from gizmo indices: with slot 1
        // null, slot 2 lands at position 1.
        if (!gizmo) continue;
        json parameters = json::array();
        for (int p = 0; p < gizmo->get_parameter_count(); ++p)
            parameters.push_back(parameter_json(*gizmo->get_parameter(p), files));
        gizmos.push_back(json{{"name", gizmo->get_name()},
                              {"id", gizmo->get_id()},
                              {"flags", gizmo->get_flags()},
                              {"parameters", parameters}});
    }
    return gizmos;
}

// The result's shape follows the kind: a number, an array of channels, a string or an object, and
// null for a kind not listed.
json parameter_value_json(Parameter& parameter, int32_t tick, FileList& files) {
    if (auto* integer = as<IntParameter>(parameter)) return integer->get_value(tick);
    if (auto* f = as<FloatParameter>(parameter)) return floats_json(f->value_at(tick).data(), 1);
    if (auto* v2 = as<Vector2Parameter>(parameter)) return floats_json(v2->value_at(tick).data(), 2);
    if (auto* v3 = as<Vector3Parameter>(parameter)) return floats_json(v3->value_at(tick).data(), 3);
    if (auto* color = as<ColorParameter>(parameter)) return floats_json(color->value_at(tick).data(), 4);
    if (auto* text = as<TextParameter>(parameter)) return text->get_value(tick);
    if (auto* file = as<FileParameter>(parameter)) {
        // Preset so that a lookup that sets neither reads as no file at time 0.
        FileHandle* handle = nullptr;
        int32_t local = 0;
        file->get_file(tick, &handle, &local);
        return json{{"file", file_index_json(files, handle)}, {"time", local}};
    }
    return nullptr;
}

}  // namespace vistrada::tools
