/*
 * Turns a JSON description into a document, and a document back into a description. build_document
 * empties the document, encodes names to their stored bytes and lets a Builder walk the tree: file
 * handles first, then the files' contents, the composition and the device. The walk stops at the
 * first failure, recorded with a place such as /composition/layers/0. unpack_document uses an
 * Unpacker, which rebuilds each effect and importable with a Builder and compares the saved bytes;
 * what differs is kept as raw chunks in a file. Both classes work on stored names, so encoding
 * comes first and decoding last.
 */
#include "tools/authoring/description.h"

// Contents:
//   Reading helpers      typed fields with errors that name their place
//   Building             classes, parameters, effects, compositions, files
//   Unpacking            descriptions of the same, checked by building back

#include <cctype>
#include <climits>
#include <cmath>
#include <limits>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/string_format.h"
#include "base/whole_file.h"
#include "player/carried_file.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/controller.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/file_key.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/importable.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/scene_import.h"
#include "player/scene_to_image_import.h"
#include "player/text_parameter.h"
#include "player/time_segment.h"
#include "player/value_key.h"
#include "tools/authoring/name_encoding.h"
#include "tools/reports/parameter_json.h"

namespace vistrada::tools {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// The id of the chunk that load_chunks puts around a file's bytes. It exists in memory only:
// saved_chunks writes an object's chunks without it.
constexpr uint32_t kWrapperChunk = 0x7FFF;

// ---- Reading helpers -------------------------------------------------------

class Builder {
public:
    // An empty directory becomes ".", so names resolve from the working directory. The registry,
    // the file list and the error list are held by reference and must outlive the builder.
    Builder(ClassRegistry& registry, const std::filesystem::path& directory, FileList& files,
            std::vector<DescriptionError>& errors, bool allow_outside = false)
        : registry_(registry),
          directory_(directory.empty() ? "." : directory),
          files_(files),
          errors_(errors),
          allow_outside_(allow_outside) {}

    // When set, receives every file the description names (inside the
    // folder or allowed), whether or not it exists.
    std::vector<std::filesystem::path>* named_files = nullptr;

    // The result is false so that a caller can record an error and give up in one return
    // statement. The top level has an empty place, which is reported as "/".
    bool fail(const std::string& place, const std::string& what) {
        errors_.push_back({place.empty() ? "/" : place, what});
        return false;
    }

    // A field of an object, left as it is when absent.
    template <typename T>
    bool field(const json& node, const char* key, const std::string& place, T& out) {
        // A missing key is no error, and out keeps the default the caller put there. A key that
        // holds null is not missing: it goes to value(), whose overloads all reject null.
        const auto it = node.find(key);
        if (it == node.end()) return true;
        // Every step down adds its key to the place, so "time" in the third marker is reported as
        // /composition/markers/2/time.
        return value(*it, place + "/" + key, out);
    }

    // Whole numbers within [low, high]; a number out of that range, a
    // fraction or another kind of value is an error naming the field.
    bool whole_number(const json& node, const std::string& place, int64_t low, int64_t high, int64_t& out) {
        const std::string range = string_printf("a whole number from %lld to %lld", (long long)low, (long long)high);
        if (!node.is_number()) return fail(place, "expected " + range);
        // The parser keeps non-negative integers as unsigned and negative ones as signed, so each
        // is compared in its own type. Read as int64_t, 18446744073709551615 would become -1 and
        // pass for an int32_t. An unsigned number is not compared with low, which therefore has to
        // be zero or less, as it is for the callers below. Numbers stored as floating point fail,
        // even 2.0.
        const bool fits = node.is_number_unsigned()  ? node.get<uint64_t>() <= uint64_t(high)
                          : node.is_number_integer() ? node.get<int64_t>() >= low && node.get<int64_t>() <= high
                                                     : false;
        if (!fits) return fail(place, node.dump() + " is not " + range);
        out = node.get<int64_t>();
        return true;
    }
    bool value(const json& node, const std::string& place, int32_t& out) {
        // The number is checked in 64 bits before it is narrowed, and out is left alone when the
        // check fails. The unsigned overloads below work the same way.
        int64_t wide = 0;
        if (!whole_number(node, place, INT32_MIN, INT32_MAX, wide)) return false;
        out = int32_t(wide);
        return true;
    }
    bool value(const json& node, const std::string& place, uint32_t& out) {
        int64_t wide = 0;
        if (!whole_number(node, place, 0, UINT32_MAX, wide)) return false;
        out = uint32_t(wide);
        return true;
    }
    bool value(const json& node, const std::string& place, uint8_t& out) {
        int64_t wide = 0;
        // The bound turns down 256, which the cast would otherwise wrap to 0.
        if (!whole_number(node, place, 0, 255, wide)) return false;
        out = uint8_t(wide);
        return true;
    }
    // Single precision: finite, and no larger than a float holds.
    bool value(const json& node, const std::string& place, float& out) {
        if (!node.is_number()) return fail(place, "expected a number");
        // The range is tested as a double, because 1e39 is finite there but has no finite float
        // value. Numbers within range are rounded by the cast, so 0.1 becomes the float nearest to
        // it.
        const double wide = node.get<double>();
        if (!std::isfinite(wide) || std::fabs(wide) > double(std::numeric_limits<float>::max()))
            return fail(place, node.dump() + " is out of range for a single-precision number (at most 3.4e38)");
        out = float(wide);
        return true;
    }
    bool value(const json& node, const std::string& place, std::string& out) {
        if (!node.is_string()) return fail(place, "expected a text");
        out = node.get<std::string>();
        return true;
    }
    bool value(const json& node, const std::string& place, bool& out) {
        if (!node.is_boolean()) return fail(place, "expected true or false");
        out = node.get<bool>();
        return true;
    }
    // n floats: a number for one, an array otherwise.
    bool floats(const json& node, const std::string& place, float* out, int n) {
        // One channel may be given as 0.5 or as [0.5]; any other count needs an array of exactly n
        // numbers.
        if (n == 1 && node.is_number()) return value(node, place, out[0]);
        if (!node.is_array() || int(node.size()) != n) return fail(place, string_printf("expected %d numbers", n));
        // Numbers are stored as they are read, so a bad one at index 2 leaves out[0] and out[1]
        // already changed. Callers that must keep the old values on failure pass a local copy.
        for (int i = 0; i < n; ++i)
            if (!value(node[size_t(i)], place + "/" + std::to_string(i), out[i])) return false;
        return true;
    }
    bool class_id(const json& node, const std::string& place, ClassId& out) {
        if (!node.is_array() || node.size() != 2) return fail(place, "expected a class id [first, second]");
        return value(node[0], place + "/0", out.first) && value(node[1], place + "/1", out.second);
    }

    // The class a node names by "class_id" or by "class".
    PluginClass::ClassDescC* find_class(const json& node, const std::string& place) {
        // The id takes precedence over the name. An id the registry does not know is an error even
        // when "class" names a known class, so a mismatch is not papered over by the name.
        if (node.contains("class_id")) {
            ClassId id;
            if (!class_id(node["class_id"], place + "/class_id", id)) return nullptr;
            if (auto* descriptor = registry_.get_classdesc_by_id(id)) return descriptor;
            fail(place + "/class_id", "unknown class " + id.to_string());
            return nullptr;
        }
        std::string name;
        // A "class" that is not a text gives two errors: value() reports the wrong kind, and the
        // question below follows it.
        if (!node.contains("class") || !value(node["class"], place + "/class", name)) {
            fail(place, "which class? (\"class\" or \"class_id\")");
            return nullptr;
        }
        // The comparison is exact, and the lowest index wins when two classes share a name. Only
        // "class_id" can then select the other one.
        for (int i = 0; i < registry_.get_class_count(); ++i)
            if (name == registry_.get_classdesc(i)->get_name()) return registry_.get_classdesc(i);
        fail(place + "/class", "unknown class '" + name + "'");
        return nullptr;
    }

    // A file-list index or null.
    bool file_reference(const json& node, const std::string& place, FileHandle*& out) {
        // Null is a valid answer meaning no file, which differs from leaving the field out:
        // callers keep the present file in that case.
        if (node.is_null()) {
            out = nullptr;
            return true;
        }
        int32_t index = -1;
        if (!value(node, place, index)) return false;
        out = files_.get_handle(index);
        // Indexes count folders as well, since every entry of "files" gets a handle. With a folder
        // first and a picture second, the picture is 1 and a reference to 0 is an error.
        if (!out || out->is_folder()) return fail(place, string_printf("there is no imported file %d", index));
        return true;
    }

    // ---- Building --------------------------------------------------------------

    bool segment(const json& node, const std::string& place, TimeSegment& segment) {
        // The present offset is the default. It is needed again below, where it is added to every
        // key time, so it has to be settled before the keys are read.
        int32_t offset = segment.get_offset();
        if (!field(node, "offset", place, offset)) return false;
        segment.set_offset(offset);
        // Without "keys" the present keys stay as they are. A list replaces them all, and an empty
        // list just removes them.
        if (!node.contains("keys")) return true;
        const json& keys = node["keys"];
        if (!keys.is_array()) return fail(place + "/keys", "expected a list of key times");
        while (segment.get_key_count() > 0) segment.delete_key(0);
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string at = place + "/keys/" + std::to_string(i);
            int32_t time = 0;
            uint8_t flags = 0;
            // A key is either a bare time or an object with time and flags; the bare form has
            // flags of 0. Unpacker::segment writes both forms.
            if (keys[i].is_object()) {
                if (!field(keys[i], "time", at, time) || !field(keys[i], "flags", at, flags)) return false;
            } else if (!value(keys[i], at, time)) {
                return false;
            }
            // Listed times are relative to the offset: with an offset of 100, a key listed as 20
            // is added at 120. The sum is made in 64 bits because two large int32_t values could
            // overflow, which is undefined for signed numbers.
            segment.add_key(int32_t(int64_t{time} + offset))->set_flags(flags);
        }
        return true;
    }

    bool value_key(const json& node, const std::string& place, ValueKey& key) {
        // Time and flags default to what the key already holds, so a key given by its time alone
        // keeps the other settings that add_key gave it.
        int32_t time = key.get_time();
        uint32_t flags = key.get_flags();
        if (!field(node, "time", place, time) || !field(node, "flags", place, flags)) return false;
        key.set_time(time);
        key.set_flags(flags);
        // The key decides how many numbers are needed: one with three channels rejects two as well
        // as four. They go straight into the key, so a failure can leave it partly changed.
        if (node.contains("values") && !floats(node["values"], place + "/values", key.values, key.channels()))
            return false;
        return field(node, "ease_in", place, key.ease_in) && field(node, "ease_out", place, key.ease_out) &&
               field(node, "tension", place, key.tension) && field(node, "continuity", place, key.continuity) &&
               field(node, "bias", place, key.bias);
    }

    bool file_key(const json& node, const std::string& place, FileKey& key) {
        int32_t time = key.get_time();
        uint32_t flags = key.get_flags();
        if (!field(node, "time", place, time) || !field(node, "flags", place, flags)) return false;
        key.set_time(time);
        key.set_flags(flags);
        // Leaving "file" out keeps the key's file, while null clears it. The index can only be
        // resolved once the file list has its handles, which build_files sees to before any
        // contents are read.
        if (node.contains("file") && !file_reference(node["file"], place + "/file", key.file)) return false;
        return field(node, "offset", place, key.time_offset) && field(node, "scale", place, key.time_scale);
    }

    bool controller(const json& node, const std::string& place, Controller& controller) {
        uint8_t before = controller.get_before_mode(), after = controller.get_after_mode();
        if (!field(node, "before", place, before) || !field(node, "after", place, after)) return false;
        controller.set_before_mode(before);
        controller.set_after_mode(after);
        // Without "keys" the change is limited to the two modes; the keys and their tangents are
        // not touched.
        if (!node.contains("keys")) return true;
        const json& keys = node["keys"];
        // The check comes before the old keys are deleted, so a "keys" of the wrong kind does not
        // cost the controller its present ones.
        if (!keys.is_array()) return fail(place + "/keys", "expected a list of keys");
        while (controller.get_key_count() > 0) controller.delete_key(0);
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string at = place + "/keys/" + std::to_string(i);
            if (!keys[i].is_object()) return fail(at, "expected a key {\"time\": ..., ...}");
            int32_t time = 0;
            if (!field(keys[i], "time", at, time)) return false;
            Key* key = controller.add_key(time);
            // The casts are unchecked. They rely on a controller holding a single kind of key:
            // FileKey when is_file_controller() is true, ValueKey otherwise. A further kind of key
            // would need a branch of its own here.
            const bool ok = controller.is_file_controller() ? file_key(keys[i], at, *static_cast<FileKey*>(key))
                                                            : value_key(keys[i], at, *static_cast<ValueKey*>(key));
            if (!ok) return false;
            // Keys may be listed in any order. Sorting waits until the new key is filled in, and
            // the pointer from add_key is not used after it.
            controller.sort_keys();
        }
        // Done once at the end, when every key has its final time, values and place in the order.
        controller.update_tangents();
        return true;
    }

    template <typename P>
    bool float_channels(const json& node, const std::string& place, P& parameter) {
        // The channel count comes from the parameter's own array type at compile time, so one body
        // serves parameters with one, two and three channels.
        constexpr int n = int(std::tuple_size_v<typename P::Values>);
        typename P::Values value = parameter.constant(), min{}, max{};
        std::copy(parameter.get_min(), parameter.get_min() + n, min.begin());
        std::copy(parameter.get_max(), parameter.get_max() + n, max.begin());
        float increment = parameter.get_increment();
        // Everything is gathered in local copies, and assign() is reached only when all fields
        // have been read. A bad "max" therefore leaves the old value, minimum and increment in
        // place, and a field that is left out is assigned as it was.
        if (node.contains("value") && !floats(node["value"], place + "/value", value.data(), n)) return false;
        if (node.contains("min") && !floats(node["min"], place + "/min", min.data(), n)) return false;
        if (node.contains("max") && !floats(node["max"], place + "/max", max.data(), n)) return false;
        if (!field(node, "increment", place, increment)) return false;
        parameter.assign(value, min, max, increment);
        return true;
    }

    bool color(const json& node, const std::string& place, ColorParameter& parameter) {
        ColorParameter::Values value = parameter.constant();
        if (node.contains("value") && !floats(node["value"], place + "/value", value.data(), 4)) return false;
        // A colour reads "value" alone, always four numbers. It has no range or step in a
        // description, so zeros are passed for them.
        parameter.assign(value, {}, {}, 0.0f);
        return true;
    }

    // An integer, or the text of one of the parameter's labels.
    bool label_or_integer(const json& node, const std::string& place, IntParameter& parameter, int32_t& out) {
        // Anything but a text is read as a number, and that number need not belong to a label. A
        // text has to match a label exactly; the first match wins.
        if (!node.is_string()) return value(node, place, out);
        const std::string text = node.get<std::string>();
        for (int i = 0; i < parameter.get_label_count(); ++i)
            if (text == parameter.get_label_text(i)) {
                out = parameter.get_label_value(i);
                return true;
            }
        return fail(place, "unknown label '" + text + "' of \"" + parameter.get_name() + "\"");
    }

    bool integer(const json& node, const std::string& place, IntParameter& parameter) {
        int32_t value = parameter.constant(), increment = parameter.increment();
        int32_t min = parameter.get_min(), max = parameter.get_max();
        // A label text is looked up among the labels the parameter has now. Those in "labels" are
        // put in further down, so a value that needs one of them must be given as its number.
        if (node.contains("value") && !label_or_integer(node["value"], place + "/value", parameter, value))
            return false;
        if (!field(node, "increment", place, increment) || !field(node, "min", place, min) ||
            !field(node, "max", place, max))
            return false;
        parameter.assign(value, increment, min, max);
        // A list of labels replaces the present ones, so an empty list removes them; leaving it
        // out keeps them.
        if (!node.contains("labels")) return true;
        const json& labels = node["labels"];
        if (!labels.is_array()) return fail(place + "/labels", "expected a list of labels");
        parameter.clear_labels();
        for (size_t i = 0; i < labels.size(); ++i) {
            const std::string at = place + "/labels/" + std::to_string(i);
            int32_t label_value = 0;
            std::string text;
            // Both parts are asked for here because field() accepts a missing key: a label without
            // "value" would otherwise quietly get 0.
            if (!labels[i].is_object() || !labels[i].contains("value") || !labels[i].contains("text"))
                return fail(at, "expected a label {\"value\": ..., \"text\": ...}");
            if (!field(labels[i], "value", at, label_value) || !field(labels[i], "text", at, text)) return false;
            parameter.add_label(label_value, text.c_str());
        }
        return true;
    }

    bool file(const json& node, const std::string& place, FileParameter& parameter) {
        // All five settings start from the parameter's present state, since assign() below takes
        // them together. A description can so change the offset alone and keep the file.
        FileHandle* handle = parameter.constant_file();
        int32_t offset = parameter.get_time_offset(0);
        float scale = parameter.get_time_scale(0);
        SuperClassId accepted_super = parameter.get_accepted_super_class();
        ClassId accepted_class = parameter.get_accepted_class();
        if (node.contains("value")) {
            const json& value = node["value"];
            const std::string at = place + "/value";
            if (!value.is_object()) return fail(at, "expected {\"file\": ..., \"offset\": ..., \"scale\": ...}");
            if (value.contains("file") && !file_reference(value["file"], at + "/file", handle)) return false;
            // What the parameter accepts is read from inside "value", next to the file, and not
            // from the parameter's own level.
            if (!field(value, "offset", at, offset) || !field(value, "scale", at, scale) ||
                !field(value, "accepts_super_class", at, accepted_super.value))
                return false;
            if (value.contains("accepts_class_id") &&
                !class_id(value["accepts_class_id"], at + "/accepts_class_id", accepted_class))
                return false;
        }
        parameter.assign(handle, offset, scale, accepted_super, accepted_class);
        return true;
    }

    // The fields of the parameter's kind.
    bool kind_fields(const json& node, const std::string& place, Parameter& parameter) {
        // The object's real class decides which fields are read. A kind without a branch here
        // falls through to true: its own fields are ignored, while its type, flags, style and
        // controller are still handled by parameter().
        if (auto* integer_parameter = dynamic_cast<IntParameter*>(&parameter))
            return integer(node, place, *integer_parameter);
        if (auto* float_parameter = dynamic_cast<FloatParameter*>(&parameter))
            return float_channels(node, place, *float_parameter);
        if (auto* vector2 = dynamic_cast<Vector2Parameter*>(&parameter)) return float_channels(node, place, *vector2);
        if (auto* vector3 = dynamic_cast<Vector3Parameter*>(&parameter)) return float_channels(node, place, *vector3);
        if (auto* colour = dynamic_cast<ColorParameter*>(&parameter)) return color(node, place, *colour);
        if (auto* file_parameter = dynamic_cast<FileParameter*>(&parameter)) return file(node, place, *file_parameter);
        if (auto* text_parameter = dynamic_cast<TextParameter*>(&parameter)) {
            // The present text is the default, so assigning it back changes nothing when "value"
            // is left out.
            std::string text = text_parameter->get_value(0);
            if (!field(node, "value", place, text)) return false;
            text_parameter->assign(text);
        }
        return true;
    }

    bool parameter(const json& node, const std::string& place, Parameter& parameter) {
        uint32_t type = parameter.get_type(), flags = parameter.get_flags(), style = parameter.get_style();
        if (!field(node, "type", place, type)) return false;
        // "type" cannot change a parameter. It is a check that the description was written for the
        // same kind of parameter, made before anything is altered.
        if (type != parameter.get_type())
            return fail(place + "/type", string_printf("\"%s\" is of type %u, not %u", parameter.get_name(),
                                                       parameter.get_type(), type));
        if (!field(node, "flags", place, flags) || !field(node, "style", place, style)) return false;
        // "animated" switches the controller on or off without spelling out
        // the other flag bits.
        bool animated = (flags & parameter_flags::kAnimated) != 0;
        if (!field(node, "animated", place, animated)) return false;
        flags = animated ? flags | parameter_flags::kAnimated : flags & ~parameter_flags::kAnimated;
        parameter.set_flags(flags);
        parameter.assign_editor_value(style);
        // The flags and the constant value are in place before the controller is looked up and its
        // keys are read.
        if (!kind_fields(node, place, parameter)) return false;
        // A null controller is treated like a missing one. It does not delete keys that the
        // parameter already has.
        if (node.contains("controller") && !node["controller"].is_null()) {
            if (!parameter.get_controller()) return fail(place + "/controller", "this parameter has no keys");
            if (!node["controller"].is_object()) return fail(place + "/controller", "expected a controller");
            return controller(node["controller"], place + "/controller", *parameter.get_controller());
        }
        return true;
    }

    bool gizmo(const json& node, const std::string& place, Gizmo& gizmo) {
        if (!node.is_object()) return fail(place, "expected a gizmo {\"name\": ..., \"parameters\": [...]}");
        // A gizmo is not created here but belongs to the effect, so name and flags default to what
        // the effect gave it.
        std::string name = gizmo.get_name();
        uint32_t flags = gizmo.get_flags();
        if (!field(node, "name", place, name) || !field(node, "flags", place, flags)) return false;
        gizmo.set_name(name.c_str());
        gizmo.set_flags(flags);
        if (!node.contains("parameters")) return true;
        const json& parameters = node["parameters"];
        if (!parameters.is_array()) return fail(place + "/parameters", "expected a list of parameters");
        // Entries select parameters the gizmo already has, so they may come in any order, and
        // parameters that are not listed keep their state. When two entries select the same one,
        // the later is applied on top of the earlier.
        for (size_t i = 0; i < parameters.size(); ++i) {
            const std::string at = place + "/parameters/" + std::to_string(i);
            const json& p = parameters[i];
            if (!p.is_object()) return fail(at, "expected a parameter {\"id\" or \"name\": ..., ...}");
            Parameter* target = nullptr;
            // The id wins over the name; a name next to it is not compared.
            if (p.contains("id")) {
                uint32_t id = 0;
                if (!field(p, "id", at, id)) return false;
                target = gizmo.find_parameter(id);
                if (!target) return fail(at + "/id", string_printf("\"%s\" has no parameter %u", gizmo.get_name(), id));
            } else {
                std::string wanted;
                if (!p.contains("name") || !field(p, "name", at, wanted)) return fail(at, "which parameter? (\"id\" or \"name\")");
                // The loop ends at the first parameter of that name. When several share a name,
                // the later ones can be reached by id only.
                for (int k = 0; k < gizmo.get_parameter_count() && !target; ++k)
                    if (wanted == gizmo.get_parameter(k)->get_name()) target = gizmo.get_parameter(k);
                if (!target) return fail(at + "/name", "unknown parameter '" + wanted + "' in \"" + gizmo.get_name() + "\"");
            }
            if (!parameter(p, at, *target)) return false;
        }
        return true;
    }

    // The regular file a field names, relative to the description's folder
    // and inside it (symbolic links followed) unless outside files are
    // allowed: a description must not pull any file of the builder's
    // machine into a document.
    bool input_file(const json& node, const char* key, const std::string& place, std::filesystem::path& path) {
        std::string relative;
        if (!field(node, key, place, relative)) return false;
        const std::string at = place + "/" + key;
        // An absolute name replaces the folder in this join, so it goes through the same
        // comparison below as a relative one.
        path = directory_ / relative;
        std::error_code error;
        if (!allow_outside_) {
            const auto folder = std::filesystem::weakly_canonical(directory_, error);
            const auto target = std::filesystem::weakly_canonical(path, error);
            // The paths are compared part by part, not as text. For the folder /a/doc, the target
            // /a/doc/x.bin uses up all parts of the folder, while /a/doc2/x.bin stops at "doc",
            // although its text begins with /a/doc.
            const auto [in_folder, in_target] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
            if (error || in_folder != folder.end())
                return fail(at, "'" + relative + "' is outside the description's folder (build --allow-outside takes it)");
        }
        if (named_files) named_files->push_back(path);
        const auto status = std::filesystem::status(path, error);
        if (!std::filesystem::exists(status)) return fail(at, "missing file '" + relative + "'");
        if (!std::filesystem::is_regular_file(status)) return fail(at, "'" + relative + "' is not a regular file");
        return true;
    }

    // An effect's own chunks, kept in a file.
    bool load_chunks(DataObject& object, const json& node, const std::string& place) {
        std::filesystem::path path;
        if (!input_file(node, "chunks", place, path)) return false;
        const std::string relative = node["chunks"].get<std::string>();
        std::vector<uint8_t> bytes;
        std::string why;
        if (read_regular_file(path, bytes, why) != ReadFailure::kNone)
            return fail(place + "/chunks", "cannot read '" + relative + "': " + why);
        // The object is loaded from inside an opened chunk, but the file holds its chunks bare.
        // They are therefore wrapped in one chunk in memory, which the reader opens before load()
        // runs.
        ChunkWriter wrapper;
        wrapper.open_memory("", 0);
        wrapper.begin_chunk(kWrapperChunk, 1);
        wrapper.write(bytes.data(), uint32_t(bytes.size()));
        wrapper.end_chunk();
        wrapper.close();
        MemoryChunkReader reader(&registry_);
        reader.open_memory(wrapper.data().data(), wrapper.data().size(), "", 0);
        reader.open_chunk();
        const uint32_t status = object.load(&reader);
        // The status is checked before the references are filled in, so an object that failed to
        // load is not patched; the caller discards it.
        if (chunk_status::is_failure(status))
            return fail(place + "/chunks", string_printf("'%s' does not load (status %u)", relative.c_str(), status));
        // Loading leaves references to files as an index and the place that wants the handle. They
        // are filled in here, while the reader that holds this table still exists, and from this
        // builder's list, whose handles must already be there.
        for (uint32_t i = 0; i < reader.get_patch_count(); ++i)
            *reader.get_patch_target(i) = files_.get_handle(reader.get_patch_index(i));
        return true;
    }

    // Returns a new effect that the caller has to take over, or null with the error recorded. On
    // every failing path the half-built object is released here, so callers have nothing to clean
    // up.
    Effect* effect(const json& node, const std::string& place) {
        if (!node.is_object()) {
            fail(place, "expected an effect {\"class\": ..., ...}");
            return nullptr;
        }
        PluginClass::ClassDescC* descriptor = find_class(node, place);
        if (!descriptor) return nullptr;
        PluginObject* made = descriptor->create();
        // The registry holds classes of all kinds, so a known class may still not be an effect.
        // The object is made first and its real type tested after.
        auto* effect = dynamic_cast<Effect*>(made);
        if (!effect) {
            release_object(made);
            fail(place + "/class", std::string("'") + descriptor->get_name() + "' is not an effect");
            return nullptr;
        }
        // The two forms exclude each other: with "chunks", the name, flags, segment and gizmos in
        // the same node are not read.
        if (!(node.contains("chunks") ? load_chunks(*effect, node, place) : apply_effect(node, place, *effect))) {
            release_object(effect);
            return nullptr;
        }
        return effect;
    }

    bool apply_effect(const json& node, const std::string& place, Effect& effect) {
        std::string name = effect.get_name();
        uint32_t flags = effect.get_flags();
        if (!field(node, "name", place, name) || !field(node, "flags", place, flags)) return false;
        effect.set_name(name.c_str());
        effect.set_flags(flags);
        if (node.contains("segment") && !segment(node["segment"], place + "/segment", *effect.get_timesegment()))
            return false;
        if (!node.contains("gizmos")) return true;
        const json& gizmos = node["gizmos"];
        if (!gizmos.is_array()) return fail(place + "/gizmos", "expected a list of gizmos");
        // The effect's class fixes its gizmos. A shorter list is fine and leaves the rest as they
        // are, but a longer one has nothing to apply to.
        if (int(gizmos.size()) > effect.get_gizmo_count())
            return fail(place + "/gizmos", string_printf("'%s' has %d gizmos", effect.get_class_name(),
                                                         effect.get_gizmo_count()));
        // Gizmos are matched by position, unlike parameters, which are matched by id or name. To
        // change the second gizmo alone, the list needs an empty object first.
        for (size_t i = 0; i < gizmos.size(); ++i)
            if (!gizmo(gizmos[i], place + "/gizmos/" + std::to_string(i), *effect.get_gizmo(int(i)))) return false;
        return true;
    }

    bool composition(const json& node, const std::string& place, Composition& composition) {
        if (!node.is_object()) return fail(place, "expected a composition {\"name\": ..., \"layers\": [...]}");
        // Every simple field is read into a local that starts from the present value. The setters
        // run only after all of them have passed, so an error up to that point leaves the
        // composition unchanged.
        std::string name = composition.get_name();
        int32_t width = composition.get_layout_width(), height = composition.get_layout_height();
        int32_t length = composition.get_length(), bpm = composition.get_bpm();
        int32_t division = composition.get_beat_division(), time_value = composition.get_time_value();
        int32_t timing_value_2 = composition.get_timing_value_2();
        uint32_t stored = composition.get_stored_value();
        auto background = composition.get_background_color();
        if (!field(node, "name", place, name) || !field(node, "width", place, width) ||
            !field(node, "height", place, height) || !field(node, "length", place, length) ||
            !field(node, "bpm", place, bpm) || !field(node, "beat_division", place, division) ||
            !field(node, "time_value", place, time_value) || !field(node, "timing_value_2", place, timing_value_2) ||
            !field(node, "stored_value", place, stored))
            return false;
        if (node.contains("background") && !floats(node["background"], place + "/background", background.data(), 4))
            return false;
        // A layout of no pixels cannot be drawn.
        if (width < 1) return fail(place + "/width", string_printf("%d is no layout width (at least 1)", width));
        if (height < 1) return fail(place + "/height", string_printf("%d is no layout height (at least 1)", height));
        // From here on the composition changes. An error in a marker or layer below leaves these
        // settings and the earlier markers and layers in place.
        composition.set_name(name);
        composition.set_layout_size(width, height);
        composition.set_length(length);
        composition.set_bpm(bpm);
        composition.set_beat_division(division);
        composition.set_time_value(time_value);
        composition.set_timing_value_2(timing_value_2);
        composition.set_stored_value(stored);
        composition.set_background_color(background);
        if (node.contains("markers")) {
            const json& markers = node["markers"];
            if (!markers.is_array()) return fail(place + "/markers", "expected a list of markers");
            // Markers are added to those already there, and so are layers; nothing is cleared
            // first, unlike the keys of a segment or controller.
            for (size_t i = 0; i < markers.size(); ++i) {
                const std::string at = place + "/markers/" + std::to_string(i);
                Marker marker;
                if (!markers[i].is_object()) return fail(at, "expected a marker {\"time\": ..., \"name\": ...}");
                if (!field(markers[i], "time", at, marker.time) || !field(markers[i], "name", at, marker.name))
                    return false;
                composition.add_marker(marker);
            }
        }
        if (!node.contains("layers")) return true;
        const json& layers = node["layers"];
        if (!layers.is_array()) return fail(place + "/layers", "expected a list of layers");
        for (size_t l = 0; l < layers.size(); ++l) {
            const std::string at = place + "/layers/" + std::to_string(l);
            auto* layer = new Layer(&composition);
            // The layer is appended before it is filled in, so the composition already holds it if
            // layer() fails and it is not released separately here.
            composition.append_layer(layer);
            // this-> is needed because the local variable has the same name as the method and
            // hides it.
            if (!this->layer(layers[l], at, *layer)) return false;
        }
        return true;
    }

    bool layer(const json& node, const std::string& place, Layer& layer) {
        if (!node.is_object()) return fail(place, "expected a layer {\"name\": ..., \"effects\": [...]}");
        // The default here is an empty text, not the layer's present name, so a layer without
        // "name" is set to an empty one.
        std::string name;
        uint32_t flags = layer.get_flags();
        if (!field(node, "name", place, name) || !field(node, "flags", place, flags)) return false;
        layer.set_name(name);
        layer.set_flags(flags);
        if (node.contains("segment") && !segment(node["segment"], place + "/segment", *layer.get_timesegment()))
            return false;
        if (!node.contains("effects")) return true;
        const json& effects = node["effects"];
        if (!effects.is_array()) return fail(place + "/effects", "expected a list of effects");
        for (size_t e = 0; e < effects.size(); ++e) {
            // Effects go the other way round from layers: they are finished first and appended
            // only on success, as effect() releases those that fail.
            Effect* made = effect(effects[e], place + "/effects/" + std::to_string(e));
            if (!made) return false;
            layer.append_effect(made);
        }
        return true;
    }

    // The contents of an importable, once every file handle exists.
    bool importable(const json& node, const std::string& place, Importable& importable) {
        // Raw chunks come before any other form, so the remaining contents fields are not read
        // when they are given. An importable of any class can be restored this way.
        if (node.contains("chunks")) return load_chunks(importable, node, place);
        if (auto* scene = dynamic_cast<SceneImport*>(&importable)) {
            if (!node.contains("composition")) return true;
            // An imported scene is built by the same function as the document's own composition,
            // so its effects can refer to the document's files too.
            return composition(node["composition"], place + "/composition", *scene->get_composition());
        }
        if (auto* picture = dynamic_cast<SceneToImageImport*>(&importable)) {
            std::string name = picture->get_filename();
            if (!field(node, "name", place, name)) return false;
            // The present scene is kept when "scene" is left out. The reference may point to a
            // later entry of "files", because every handle was made before any contents are read.
            FileHandle* scene = picture->scene_file();
            if (node.contains("scene") && !file_reference(node["scene"], place + "/scene", scene)) return false;
            picture->set_name(name);
            picture->set_scene_file(scene);
            return true;
        }
        if (node.contains("import")) {
            std::filesystem::path path;
            if (!input_file(node, "import", place, path)) return false;
            const std::string relative = node["import"].get<std::string>();
            if (!importable.load_image(path.c_str(), 0))
                return fail(place + "/import", std::string("'") + importable.get_class_name() + "' cannot import '" +
                                                    relative + "'");
            if (node.contains("name")) {
                std::string name;
                if (!field(node, "name", place, name)) return false;
                // Unpacking writes the bytes under a made-up path such as files/003-my_song.ogg,
                // so the stored name travels in "name" and is set after loading. Importables that
                // are not a CarriedFile have the field checked but not applied.
                if (auto* carried = dynamic_cast<CarriedFile*>(&importable)) carried->set_stored_name(name.c_str());
            }
            return true;
        }
        // None of the known fields is given: the importable stays as its class created it, which
        // is not an error.
        return true;
    }

private:
    ClassRegistry& registry_;
    std::filesystem::path directory_;
    FileList& files_;
    std::vector<DescriptionError>& errors_;
    bool allow_outside_;
};

// ---- Building the whole document -------------------------------------------

bool build_files(const json& files, Builder& build, ClassRegistry& registry, Document& document) {
    if (!files.is_array()) return build.fail("/files", "expected a list of files");
    // First every handle, so that contents can refer to any of them.
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string at = "/files/" + std::to_string(i);
        const json& node = files[i];
        if (!node.is_object()) return build.fail(at, "expected a file {\"folder\" or \"class\": ...}");
        int32_t parent = -1;
        uint32_t flags = 0;
        bool folder = false;
        if (!build.field(node, "parent", at, parent) || !build.field(node, "folder", at, folder)) return false;
        if (folder) {
            std::string name;
            flags = file_handle_flags::kFolder;
            if (!build.field(node, "name", at, name) || !build.field(node, "flags", at, flags)) return false;
            // The folder bit is added again because "flags" in the description may lack it: flags
            // of 0 still make a folder.
            document.file_list->add_folder(name.c_str(), parent)->set_flags(flags | file_handle_flags::kFolder);
            continue;
        }
        PluginClass::ClassDescC* descriptor = build.find_class(node, at);
        if (!descriptor) return false;
        PluginObject* made = descriptor->create();
        auto* importable = dynamic_cast<Importable*>(made);
        // The class is known but makes something else, such as an effect. The object is not in the
        // file list yet, so it has to be released here.
        if (!importable) {
            release_object(made);
            return build.fail(at + "/class", std::string("'") + descriptor->get_name() + "' is not an importer");
        }
        // Read before the importable is added: until then this function has to release it on
        // failure, and afterwards it is left to the list.
        if (!build.field(node, "flags", at, flags)) {
            release_object(importable);
            return false;
        }
        document.file_list->add_importable(importable, parent)->set_flags(flags);
    }
    (void)registry;
    for (size_t i = 0; i < files.size(); ++i) {
        // The index in the description is used as the index in the list. That holds because the
        // document was reset before and the first loop adds exactly one handle per entry, folders
        // included. Skipping an entry there would shift all later contents.
        FileHandle* handle = document.file_list->get_handle(int(i));
        // Folders have no importable and are passed over.
        if (Importable* importable = handle->get_importable())
            if (!build.importable(files[i], "/files/" + std::to_string(i), *importable)) return false;
    }
    return true;
}

bool build_device(const json& node, Builder& build, Document& document) {
    if (!node.is_object()) return build.fail("/device", "expected {\"class\": ..., \"class_id\": ...}");
    PluginClass::ClassDescC* descriptor = build.find_class(node, "/device");
    if (!descriptor) return false;
    PluginObject* made = descriptor->create();
    auto* device = dynamic_cast<DeviceInterface*>(made);
    // Any registered class can be named here, so one that is no device driver is released again
    // and reported.
    if (!device) {
        release_object(made);
        return build.fail("/device", std::string("'") + descriptor->get_name() + "' is not a device driver");
    }
    document.devices->add(device);
    return true;
}

// ---- Unpacking -------------------------------------------------------------

std::vector<uint8_t> saved_chunks(DataObject& object, FileList* files) {
    // Gives an object's chunks as bytes, with nothing around them. The same bytes serve as the
    // contents of a chunk file and as the measure of whether two objects are equal, so both sides
    // of a comparison must be saved with the same file list.
    ChunkWriter writer;
    writer.open_memory("", 0);
    writer.set_file_list(files);
    object.save(&writer);
    writer.close();
    return writer.data();
}

class Unpacker {
public:
    Unpacker(Document& document, ClassRegistry& registry, const std::filesystem::path& directory)
        : document_(document), registry_(registry), directory_(directory) {}

    // Tells the caller which objects could not be described in fields and were kept as chunks.
    std::vector<std::string> notes;
    std::string write_error;  // the first file that could not be written

    ojson segment(TimeSegment& segment) {
        ojson keys = ojson::array();
        for (int i = 0; i < segment.get_key_count(); ++i) {
            Key& key = *segment.get_key(i);
            // The selection bit is left out of the description. A key with no other flag is
            // written as a bare time, so one that is merely selected at 20 becomes 20 and not an
            // object.
            if (key.get_flags() & ~key_flags::kSelected) {
                keys.push_back(ojson{{"time", key.get_time()}, {"flags", key.get_flags() & ~key_flags::kSelected}});
            } else {
                keys.push_back(key.get_time());
            }
        }
        return ojson{{"offset", segment.get_offset()}, {"keys", keys}};
    }

    // Writes an object's own chunks into a file of the description.
    std::string chunk_file(DataObject& object, const std::string& what) {
        // The counter runs through the whole unpacking, so names do not repeat: chunks-000.bin,
        // then chunks-001.bin. The width is a minimum, and number 1000 simply gets four digits.
        const std::string relative = string_printf("files/chunks-%03d.bin", chunk_files_++);
        const auto bytes = saved_chunks(object, document_.file_list.get());
        // The file is written at once, not at the end: when an effect inside an imported scene is
        // kept as chunks, builds_back reads this file again while it checks the scene.
        write(relative, bytes);
        notes.push_back(what + " is kept as its chunks in " + relative);
        return relative;
    }

    ojson effect(Effect& effect, const std::string& where) {
        // Name and id are both written. The name is for the reader; find_class goes by the id when
        // it is there.
        const ClassId id = effect.get_class_id();
        ojson described{{"class", effect.get_class_name()},
                        {"class_id", ojson::array({id.first, id.second})},
                        {"name", effect.get_name()},
                        {"flags", effect.get_flags()},
                        {"segment", segment(*effect.get_timesegment())},
                        {"gizmos", gizmos_json(effect, *document_.file_list)}};
        // The readable form is used only when it gives the same bytes again. Anything the fields
        // cannot express makes the bytes differ and leads to the chunks below.
        if (builds_back(effect, described)) return described;
        // Only the class is repeated next to the chunks, because effect() in the Builder ignores
        // the other fields when "chunks" is present.
        return ojson{{"class", effect.get_class_name()},
                     {"class_id", ojson::array({id.first, id.second})},
                     {"chunks", chunk_file(effect, where + " (" + effect.get_class_name() + ")")}};
    }

    ojson composition(Composition& composition, const std::string& where) {
        ojson markers = ojson::array();
        for (const Marker& marker : composition.get_markers())
            markers.push_back(ojson{{"time", marker.time}, {"name", marker.name}});
        ojson layers = ojson::array();
        for (int l = 0; l < composition.get_layer_count(); ++l) {
            Layer& layer = *composition.get_layer(l);
            // Each effect is checked on its own, so one that needs raw chunks does not take the
            // rest of its layer out of readable form.
            ojson effects = ojson::array();
            for (int e = 0; e < layer.get_effect_count(); ++e)
                effects.push_back(effect(*layer.get_effect(e), where + string_printf(" layer %d effect %d", l, e)));
            layers.push_back(ojson{{"name", layer.get_name()},
                                   {"flags", layer.get_flags()},
                                   {"segment", segment(*layer.get_timesegment())},
                                   {"effects", effects}});
        }
        const auto& rgba = composition.get_background_color();
        return ojson{{"name", composition.get_name()},
                     {"width", composition.get_layout_width()},
                     {"height", composition.get_layout_height()},
                     {"length", composition.get_length()},
                     {"bpm", composition.get_bpm()},
                     {"beat_division", composition.get_beat_division()},
                     {"time_value", composition.get_time_value()},
                     {"timing_value_2", composition.get_timing_value_2()},
                     {"stored_value", composition.get_stored_value()},
                     {"background", ojson::array({float_json(rgba[0]), float_json(rgba[1]), float_json(rgba[2]),
                                                  float_json(rgba[3])})},
                     {"markers", markers},
                     {"layers", layers}};
    }

    ojson file(int index, FileHandle& handle) {
        ojson described;
        // A handle without an importable is described as a folder too, since there is no class to
        // name. Building it back therefore gives a folder.
        if (handle.is_folder() || !handle.get_importable()) {
            described = ojson{{"folder", true}, {"name", handle.get_folder_name()}};
        } else {
            Importable& importable = *handle.get_importable();
            const ClassId id = importable.get_class_id();
            described = ojson{{"class", importable.get_class_name()}, {"class_id", ojson::array({id.first, id.second})}};
            contents(index, importable, described);
        }
        // Set after the contents, so both fields are there for folders and files and for the
        // readable and the raw form alike.
        described["parent"] = handle.get_parent_index();
        described["flags"] = handle.get_flags();
        return described;
    }

    void contents(int index, Importable& importable, ojson& described) {
        // The fields are tried on a copy. If they do not build back, described still holds just
        // the class and its id, ready for "chunks".
        ojson attempt = described;
        if (auto* scene = dynamic_cast<SceneImport*>(&importable)) {
            attempt["composition"] = composition(*scene->get_composition(), string_printf("file %d", index));
        } else if (auto* picture = dynamic_cast<SceneToImageImport*>(&importable)) {
            const int32_t referenced = document_.file_list->index_of(picture->scene_file());
            attempt["name"] = picture->get_filename();
            // A picture whose scene is not in the list gets null, which file_reference reads as no
            // file.
            attempt["scene"] = referenced >= 0 ? ojson(referenced) : ojson(nullptr);
        } else if (auto* carried = dynamic_cast<CarriedFile*>(&importable);
                   carried && !carried->carried_file_bytes().empty()) {
            // The index in front keeps files of the same name apart: files/003-a.png and
            // files/007-a.png.
            const std::string relative = string_printf("files/%03d-%s", index, safe_name(importable).c_str());
            // The bytes have to be on disk before builds_back runs below, because the rebuilt
            // object loads them through "import". If the write fails, the rebuild cannot succeed
            // with them either.
            write(relative, carried->carried_file_bytes());
            attempt["import"] = relative;
            // The full stored name is kept here, as the name on disk has lost its folders and
            // unusual characters.
            attempt["name"] = importable.get_filename();
        }
        // An importable that got none of these fields is not tried at all and goes straight to
        // chunks. That includes a CarriedFile with no bytes.
        if ((attempt.contains("composition") || attempt.contains("scene") || attempt.contains("import")) &&
            builds_back(importable, attempt)) {
            described = attempt;
            return;
        }
        described["chunks"] = chunk_file(importable, string_printf("file %d (%s)", index, importable.get_class_name()));
    }

private:
    // A file name for an imported file: its own name without directories,
    // kept to safe characters.
    static std::string safe_name(Importable& importable) {
        std::string name = importable.get_filename() ? importable.get_filename() : "";
        // Both kinds of slash and the drive colon end a directory part, whichever system the name
        // came from: C:\music\my song.ogg becomes my_song.ogg.
        const size_t slash = name.find_last_of("/\\:");
        if (slash != std::string::npos) name = name.substr(slash + 1);
        // The cast matters: isalnum is undefined for negative values, which a plain char can have
        // for bytes above 127. Such bytes become underscores unless the locale counts them as
        // letters.
        for (char& c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) c = '_';
        // A name that ends in a slash has nothing left after the cut, as does a missing one.
        return name.empty() ? "file" : name;
    }

    // The first failure is kept; the description is useless without its files.
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        if (!write_error.empty()) return;
        const std::filesystem::path path = directory_ / relative;
        std::error_code made;
        // A folder that is already there is no error for create_directories. If it does fail, its
        // message is kept in why and the write is not tried; otherwise why is handed on for the
        // write's own reason.
        std::filesystem::create_directories(path.parent_path(), made);
        std::string why = made.message();
        if (made || write_whole_file(path, bytes, why) != WriteFailure::kNone)
            write_error = "cannot write '" + path.string() + "': " + why;
    }


    // True when a fresh object of the class, built from the description,
    // saves the same bytes as the original.
    bool builds_back(DataObject& original, const ojson& described) {
        // These errors are dropped on return. A description that does not build is an ordinary
        // answer here and leads to raw chunks, not to a failed unpacking.
        std::vector<DescriptionError> errors;
        // The builder uses the document's own file list, so indexes in the description lead to the
        // original handles and both sides save the same references. The folder is the one being
        // written, where the files named by "import" and "chunks" already are.
        Builder build(registry_, directory_, *document_.file_list, errors);
        // The description as `build` reads it: names as text, then as bytes.
        ojson text = described;
        // Names have to be decoded before dump(), which throws on a string that is not valid
        // UTF-8. Going through text also puts numbers through the same printing and parsing as a
        // description on disk.
        decode_stored_names(text);
        json node = json::parse(text.dump());
        std::string place, why;
        // A name that cannot be turned back into its stored bytes rules out the readable form.
        if (!encode_stored_names(node, place, why)) return false;
        bool ok = false;
        if (dynamic_cast<Effect*>(&original)) {
            // effect() gives null when the description does not build, and the test of rebuilt
            // keeps that from being dereferenced.
            PluginPtr<Effect> rebuilt(build.effect(node, ""));
            ok = rebuilt && saved_chunks(*rebuilt, document_.file_list.get()) ==
                                saved_chunks(original, document_.file_list.get());
        } else if (auto* importable = dynamic_cast<Importable*>(&original)) {
            PluginPtr<PluginObject> made(registry_.create(importable->get_class_id()));
            auto* fresh = dynamic_cast<Importable*>(made.get());
            // contents() tries only classes with known fields, but the rebuilt object starts empty
            // from the registry, so a setting that has no field shows up as a difference in the
            // bytes.
            ok = fresh && build.importable(node, "", *fresh) &&
                 saved_chunks(*fresh, document_.file_list.get()) == saved_chunks(original, document_.file_list.get());
        }
        return ok;
    }

    Document& document_;
    ClassRegistry& registry_;
    std::filesystem::path directory_;
    int chunk_files_ = 0;
};

// A description whose names are stored bytes.
bool build_stored(const json& description, Builder& build, ClassRegistry& registry, Document& document) {
    if (!build.field(description, "music", "", document.music_file)) return false;
    // Files come before the composition because file parameters, file keys and loaded chunks in it
    // are resolved to handles right away. In the other order every index would point at nothing.
    if (description.contains("files") && !build_files(description["files"], build, registry, document)) return false;
    if (description.contains("composition") &&
        !build.composition(description["composition"], "/composition", *document.composition))
        return false;
    // The device is optional, like the other parts: a description without one leaves the
    // document's devices as they are after the reset.
    if (description.contains("device")) return build_device(description["device"], build, document);
    return true;
}

UnpackResult unpack_stored(Document& document, ClassRegistry& registry, const std::filesystem::path& directory) {
    // One Unpacker serves the files and the composition, so the numbering of chunk files, the
    // notes and the first write error are shared between them.
    Unpacker unpacker(document, registry, directory);
    ojson files = ojson::array();
    for (int i = 0; i < document.file_list->get_handle_count(); ++i)
        files.push_back(unpacker.file(i, *document.file_list->get_handle(i)));
    // The document's composition is not checked as a whole and has no raw form of its own; only
    // its effects are each compared and can fall back to chunks.
    ojson composition = unpacker.composition(*document.composition, "the composition");
    DeviceInterface* device = document.devices->find_by_super_class(super_class::kDeviceDriver);
    // Without a driver object the class id and name recorded in the document are used, so the
    // device is still described.
    const ClassId device_id = device ? device->get_class_id() : document.device_class_id;
    UnpackResult result;
    result.description = ojson{{"music", document.music_file},
                               {"device", ojson{{"class", device ? device->get_class_name() : document.device_name},
                                                {"class_id", ojson::array({device_id.first, device_id.second})}}},
                               {"files", files},
                               {"composition", composition}};
    result.notes = std::move(unpacker.notes);
    // The description is returned even when a file could not be written, so a caller has to look
    // at error before using it.
    result.error = std::move(unpacker.write_error);
    return result;
}

}  // namespace

bool build_document(const json& description, const std::filesystem::path& directory, ClassRegistry& registry,
                    Document& document, std::vector<DescriptionError>& errors, bool allow_outside,
                    std::vector<std::filesystem::path>* named_files) {
    // The document is emptied before the description is looked at, so a rejected description still
    // costs the old contents. It also comes before the Builder, which takes a reference to the
    // file list.
    document.reset();
    Builder build(registry, directory, *document.file_list, errors, allow_outside);
    build.named_files = named_files;
    if (!description.is_object()) return build.fail("/", "expected a description {\"composition\": ..., ...}");
    // Encoding rewrites the names in place, and the caller's description is const, so it works on
    // a copy.
    json stored = description;
    std::string place, why;
    if (!encode_stored_names(stored, place, why)) return build.fail(place, why);
    // On failure the document keeps what was built up to the first error; nothing is rolled back
    // here.
    return build_stored(stored, build, registry, document);
}

UnpackResult unpack_document(Document& document, ClassRegistry& registry, const std::filesystem::path& directory) {
    UnpackResult result = unpack_stored(document, registry, directory);
    // Decoding comes last and covers the whole tree at once. Until then the names are stored
    // bytes, which is the form that builds_back expects to start from.
    decode_stored_names(result.description);
    return result;
}

}  // namespace vistrada::tools
