/*
 * Describes a loaded document twice over: as a JSON tree for programs and as indented text for
 * readers. Both forms walk the file list and then the composition down through layers and effects
 * to their gizmos, and share the helpers for key times, length and device. The JSON side collects
 * names as stored and handles them in one pass at the end, while the text side sends each stored
 * name through shown as it prints. The ordered JSON type keeps insertion order, so the order of
 * fields in the code is the order in the output.
 */
#include "tools/reports/document_report.h"

#include <iterator>
#include <string>

#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/gizmo.h"
#include "player/importable.h"
#include "player/layer.h"
#include "player/parameter.h"
#include "player/time_context.h"
#include "player/time_segment.h"
#include "scene_player/scene_parameter_container.h"
#include "tools/authoring/name_encoding.h"
#include "tools/reports/parameter_json.h"

namespace vistrada::tools {

using json = nlohmann::ordered_json;

namespace {

// Two numbers in an array; print_document_tree reads them back by position.
json class_id_json(const ClassId& id) { return json::array({id.first, id.second}); }

double length_in_seconds(const Composition& composition) {
    const double rate = ticks_per_second(composition.get_bpm(), composition.get_beat_division());
    // A rate of zero gives length 0 instead of a division by zero. At 100 ticks per second, 250
    // ticks make 2.5 s.
    return rate != 0.0 ? composition.get_length() / rate : 0.0;
}

std::vector<int32_t> key_times(TimeSegment& segment) {
    std::vector<int32_t> times;
    for (int i = 0; i < segment.get_key_count(); ++i) times.push_back(segment.get_key(i)->get_time());
    return times;
}

json segment_json(TimeSegment& segment) {
    // Key times are listed as the keys hold them; the offset stands beside them and is not added
    // in.
    return json{{"offset", segment.get_offset()}, {"keys", key_times(segment)}};
}

json file_json(int index, FileHandle& handle) {
    json file{{"index", index}, {"folder", handle.is_folder()}};
    Importable* importable = handle.get_importable();
    // A handle without an importable has no class or filename to show, so it is described by its
    // folder name as a folder is. The folder field set above still tells the two apart.
    if (handle.is_folder() || !importable) {
        file["name"] = handle.get_folder_name();
        // Explicit nulls, so that entries of both kinds have the same fields.
        file["class"] = nullptr;
        file["class_id"] = nullptr;
        file["info"] = nullptr;
    } else {
        // A JSON string cannot be built from a null pointer, so a missing filename becomes an
        // empty string, as does missing info below.
        file["name"] = importable->get_filename() ? importable->get_filename() : "";
        file["class"] = importable->get_class_name();
        file["class_id"] = class_id_json(importable->get_class_id());
        file["info"] = importable->get_info() ? importable->get_info() : "";
    }
    file["parent"] = handle.get_parent_index();
    file["flags"] = handle.get_flags();
    return file;
}

// The file list is handed down from the composition through each layer only because gizmos_json
// takes it.
json effect_json(Effect& effect, FileList& files) {
    return json{{"class", effect.get_class_name()},
                {"class_id", class_id_json(effect.get_class_id())},
                {"name", effect.get_name()},
                {"flags", effect.get_flags()},
                {"segment", segment_json(*effect.get_timesegment())},
                {"gizmos", gizmos_json(effect, files)}};
}

json layer_json(Layer& layer, FileList& files) {
    // Starts as an explicit array: a default JSON value is null, and a layer without effects would
    // then show null instead of []. The same goes for markers, layers and files.
    json effects = json::array();
    for (int i = 0; i < layer.get_effect_count(); ++i) effects.push_back(effect_json(*layer.get_effect(i), files));
    return json{{"name", layer.get_name()},
                {"flags", layer.get_flags()},
                {"segment", segment_json(*layer.get_timesegment())},
                {"effects", effects}};
}

json composition_json(Composition& composition, FileList& files) {
    json markers = json::array();
    for (const Marker& marker : composition.get_markers())
        markers.push_back(json{{"time", marker.time}, {"name", marker.name}});
    json layers = json::array();
    for (int i = 0; i < composition.get_layer_count(); ++i) layers.push_back(layer_json(*composition.get_layer(i), files));
    const auto& rgba = composition.get_background_color();
    // Stores the length both in ticks and in seconds, so a reader need not work out the tick rate
    // from the tempo fields.
    return json{{"name", composition.get_name()},
                {"width", composition.get_layout_width()},
                {"height", composition.get_layout_height()},
                {"length", composition.get_length()},
                {"length_seconds", length_in_seconds(composition)},
                {"bpm", composition.get_bpm()},
                {"beat_division", composition.get_beat_division()},
                {"time_value", composition.get_time_value()},
                {"timing_value_2", composition.get_timing_value_2()},
                {"stored_value", composition.get_stored_value()},
                {"background", json::array({float_json(rgba[0]), float_json(rgba[1]), float_json(rgba[2]), float_json(rgba[3])})},
                {"markers", markers},
                {"layers", layers}};
}

json device_json(Document& document) {
    DeviceInterface* device = document.devices->find_by_super_class(super_class::kDeviceDriver);
    // Without a live driver, the name and class id kept in the document stand in, so the report
    // does not depend on a device having been created.
    if (!device) return json{{"class", document.device_name}, {"class_id", class_id_json(document.device_class_id)}};
    return json{{"class", device->get_class_name()}, {"class_id", class_id_json(device->get_class_id())}};
}

// ---- Text ------------------------------------------------------------------

// Stored names may hold anything, control characters included.
std::string shown(const char* name) { return printable_name(name ? name : ""); }
// Hands over the full string, while the overload above reads up to the first zero byte and takes a
// null pointer as an empty name.
std::string shown(const std::string& name) { return printable_name(name); }

// An offset of 10 with keys at 0 and 30 gives "offset 10, keys [0, 30]", and a segment without
// keys ends in "[]".
std::string segment_text(TimeSegment& segment) {
    std::string text = "offset " + std::to_string(segment.get_offset()) + ", keys [";
    const auto times = key_times(segment);
    for (size_t i = 0; i < times.size(); ++i) text += (i ? ", " : "") + std::to_string(times[i]);
    return text + "]";
}

void print_files(FileList& files, std::FILE* out) {
    std::fprintf(out, "Files: %d\n", files.get_handle_count());
    for (int i = 0; i < files.get_handle_count(); ++i) {
        FileHandle& handle = *files.get_handle(i);
        Importable* importable = handle.get_importable();
        // The same test as in file_json, but here both cases print as a folder.
        if (handle.is_folder() || !importable) {
            std::fprintf(out, "  [%d] folder \"%s\", parent %d, flags 0x%x\n", i, shown(handle.get_folder_name()).c_str(),
                         handle.get_parent_index(), handle.get_flags());
        } else {
            std::fprintf(out, "  [%d] %s %s \"%s\", parent %d, flags 0x%x: %s\n", i,
                         shown(importable->get_class_name()).c_str(), importable->get_class_id().to_string().c_str(),
                         shown(importable->get_filename()).c_str(), handle.get_parent_index(), handle.get_flags(),
                         shown(importable->get_info()).c_str());
        }
    }
}

const char* parameter_kind(uint32_t type) {
    static const char* const kinds[] = {"?", "int", "float", "vector2", "vector3", "color", "text", "file"};
    // The type is an index into the table, so 5 gives "color". The bound check turns a type of 8
    // or more into "?" instead of reading past the end.
    return type < std::size(kinds) ? kinds[type] : "?";
}

// The comma is part of the mark, so it can be appended straight to a line and adds nothing when
// the flag is clear. Gizmos and their parameters are both tested against this flag.
const char* hidden_mark(uint32_t flags) { return flags & SceneParameterContainer::kHiddenFlag ? ", hidden" : ""; }

// The gizmos a scene player's tracks published, each parameter with its
// kind; what the document hides from its user is marked.
void print_scene_parameter_gizmos(Effect& effect, std::FILE* out) {
    for (int g = 0; g < effect.get_gizmo_count(); ++g) {
        auto* gizmo = dynamic_cast<SceneParameterGizmo*>(effect.get_gizmo(g));
        // Gizmos of other kinds are passed over, so an effect without scene parameters adds no
        // lines.
        if (!gizmo) continue;
        std::fprintf(out, "      Scene parameters \"%s\"%s: %d\n", shown(gizmo->get_name()).c_str(),
                     hidden_mark(gizmo->get_flags()), gizmo->get_parameter_count());
        for (int p = 0; p < gizmo->get_parameter_count(); ++p) {
            Parameter& parameter = *gizmo->get_parameter(p);
            std::fprintf(out, "        \"%s\" %s%s\n", shown(parameter.get_name()).c_str(),
                         parameter_kind(parameter.get_type()), hidden_mark(parameter.get_flags()));
        }
    }
}

void print_composition(Composition& composition, std::FILE* out) {
    const auto& rgba = composition.get_background_color();
    std::fprintf(out, "Composition \"%s\"\n", shown(composition.get_name()).c_str());
    std::fprintf(out, "  layout %d x %d, %d BPM, beat division %d, time value %d, timing value %d, stored value %u\n",
                 composition.get_layout_width(), composition.get_layout_height(), composition.get_bpm(),
                 composition.get_beat_division(), composition.get_time_value(), composition.get_timing_value_2(),
                 composition.get_stored_value());
    std::fprintf(out, "  length %d ticks (%.3f s)\n", composition.get_length(), length_in_seconds(composition));
    std::fprintf(out, "  background (%g, %g, %g, %g)\n", rgba[0], rgba[1], rgba[2], rgba[3]);
    std::fprintf(out, "  markers: %zu\n", composition.get_markers().size());
    for (const Marker& marker : composition.get_markers())
        std::fprintf(out, "    %d \"%s\"\n", marker.time, shown(marker.name).c_str());
    std::fprintf(out, "  layers: %d\n", composition.get_layer_count());
    for (int l = 0; l < composition.get_layer_count(); ++l) {
        Layer& layer = *composition.get_layer(l);
        // The printed number is the layer's position, which is also its place in the JSON array;
        // effects are numbered the same way within their layer.
        std::fprintf(out, "  Layer %d \"%s\", flags 0x%x, segment %s\n", l, shown(layer.get_name()).c_str(),
                     layer.get_flags(),
                     segment_text(*layer.get_timesegment()).c_str());
        for (int e = 0; e < layer.get_effect_count(); ++e) {
            Effect& effect = *layer.get_effect(e);
            std::fprintf(out, "    Effect %d %s %s \"%s\", flags 0x%x, segment %s\n", e,
                         shown(effect.get_class_name()).c_str(), effect.get_class_id().to_string().c_str(),
                         shown(effect.get_name()).c_str(), effect.get_flags(),
                         segment_text(*effect.get_timesegment()).c_str());
            // The text goes into scene parameter gizmos only; effect_json passes the whole effect
            // to gizmos_json.
            print_scene_parameter_gizmos(effect, out);
        }
    }
}

}  // namespace

json document_to_json(Document& document) {
    json files = json::array();
    for (int i = 0; i < document.file_list->get_handle_count(); ++i)
        files.push_back(file_json(i, *document.file_list->get_handle(i)));
    json tree{{"music", document.music_file},
              {"device", device_json(document)},
              {"files", files},
              {"composition", composition_json(*document.composition, *document.file_list)}};
    // The helpers put names in as they are stored, and this one pass treats the finished tree. It
    // has to stay last, or a field added afterwards would be missed.
    decode_stored_names(tree);
    return tree;
}

void print_document_tree(Document& document, std::FILE* out) {
    // Built through the JSON helper, so both reports name the same device, including when no
    // driver is live.
    const json device = device_json(document);
    // The temporary string from shown lives until the end of the whole fprintf statement, so its
    // c_str stays valid for the call. An empty name prints as "(none)" here but stays empty in the
    // JSON.
    std::fprintf(out, "Music: %s\n", document.music_file.empty() ? "(none)" : shown(document.music_file).c_str());
    std::fprintf(out, "Device driver: %s (0x%08x, 0x%08x)\n", shown(device["class"].get<std::string>()).c_str(),
                 device["class_id"][0].get<uint32_t>(), device["class_id"][1].get<uint32_t>());
    print_files(*document.file_list, out);
    print_composition(*document.composition, out);
}

}  // namespace vistrada::tools
