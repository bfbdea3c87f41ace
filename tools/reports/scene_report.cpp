/*
 * Reports a scene stream as JSON, as a short text summary or as a full text dump. All three start
 * from registered_objects, and an object's position in that list is its number in the JSON links
 * and in the dump. scene_to_json first writes the stored state of each object and only then
 * evaluates the scene to count what its effects generate. The stream is taken non-const because
 * registering, saving, renaming and evaluating work on it or on its objects.
 */
#include "tools/reports/scene_report.h"

#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "base/string_format.h"
#include "scene/core/kyr_field.h"
#include "scene/core/kyr_object.h"
#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_stream.h"
#include "scene/effects/kyr_effect_draw_counter.h"
#include "scene/effects/kyr_effect_state.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_render_state.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/textures/kyr_image.h"
#include "scene/textures/kyr_texture.h"
#include "tools/authoring/name_encoding.h"

namespace vistrada::tools {

namespace {

// The registration list of the top-level objects' graph: every object once,
// depth first, in the order a save writes the records.
std::vector<KyrObject*> registered_objects(KyrStream& stream) {
    // The pointers are copied out before the registration is cleared. They do not keep the objects
    // alive, so the list is good only while the graph holds them.
    stream.RegisterAll();
    std::vector<KyrObject*> objects;
    for (int i = 0; i < stream.GetRegisteredCount(); ++i) objects.push_back(stream.GetRegisteredAt(i));
    stream.ClearRegistration();
    return objects;
}

// Counts by exact class, so an object of a derived class does not add to its base. The map sorts
// by name, which gives the output a fixed order.
std::map<std::string, int> counts_by_class(const std::vector<KyrObject*>& objects) {
    std::map<std::string, int> counts;
    for (const KyrObject* object : objects) ++counts[object->GetType().GetName()];
    return counts;
}

// Null tells an unnamed object from one with an empty name. The conversion matters because
// nlohmann's dump throws by default on strings that are not valid UTF-8.
nlohmann::ordered_json name_of(const KyrObject* object) {
    return object->GetName() ? nlohmann::ordered_json(windows1252_to_utf8(object->GetName()))
                             : nlohmann::ordered_json(nullptr);
}

using Json = nlohmann::ordered_json;
using Index = std::map<const KyrObject*, int>;

// The floats are widened to double as they are, so 0.1f prints as 0.10000000149011612.
Json vector_json(float x, float y, float z) { return Json::array({x, y, z}); }

// Enumerations by name (by number when the value has no name).
Json field_json(const KyrField& field, const KyrObject& object) {
    // The address carries no type: field.type alone picks the cast below, so a table entry must
    // match the member's real type.
    const void* address = FieldAddress(field, object);
    switch (field.type) {
        case KyrFieldType::kBool:
            return *static_cast<const bool*>(address);
        case KyrFieldType::kByte:
        case KyrFieldType::kInt: {
            // Bytes are widened to int32_t so that both sizes share the name lookup and print as
            // numbers, not characters.
            const int32_t value = field.type == KyrFieldType::kByte ? int32_t{*static_cast<const uint8_t*>(address)}
                                                                   : *static_cast<const int32_t*>(address);
            // Fields without a table of names go straight to the number.
            const char* name = field.values ? field.values->NameOf(value) : nullptr;
            return name ? Json(name) : Json(value);
        }
        case KyrFieldType::kFloat:
            return *static_cast<const float*>(address);
        case KyrFieldType::kColor: {
            const auto& c = *static_cast<const KyrColorRGB*>(address);
            return vector_json(c.r, c.g, c.b);
        }
        case KyrFieldType::kVector: {
            const auto& v = *static_cast<const KyrVector3f*>(address);
            return vector_json(v.x, v.y, v.z);
        }
        case KyrFieldType::kPlanes: {
            const auto& list = *static_cast<const KyrPlaneList*>(address);
            Json planes = Json::array();
            for (int32_t i = 0; i < list.quantity; ++i) {
                const KyrPlane& p = list.planes[i];
                // Four numbers per plane: the normal's x, y and z, then the constant.
                planes.push_back(Json::array({p.normal.x, p.normal.y, p.normal.z, p.constant}));
            }
            return planes;
        }
    }
    // Reached only for a type that no case handles.
    return nullptr;
}

// A null pointer is never looked up; it and an object missing from the index both give null.
Json index_json(const KyrObject* object, const Index& index) {
    const auto it = object ? index.find(object) : index.end();
    return it == index.end() ? Json(nullptr) : Json(it->second);
}

// The fields of render states, textures, images, cameras, lights and effect
// states (their kind, target and next effect): every
// class level's table from the base down, and the slots of what they hold.
// Null for objects of other classes.
Json fields_json(const KyrObject& object, const Index& index) {
    Json fields = Json::object();
    if (const auto* state = KyrCast<KyrRenderState>(&object)) fields["state_type"] = state->GetStateType();
    std::vector<const KyrTypeRecord*> levels;
    // GetBase climbs from the object's own class to the root, so the levels are collected first
    // and then walked in reverse. ordered_json keeps insertion order, which puts base fields
    // first; a key used again by a derived level replaces the value but keeps its place.
    for (const KyrTypeRecord* level = &object.GetType(); level; level = level->GetBase()) levels.push_back(level);
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        for (const KyrField& field : FieldsOf(**level)) fields[field.key] = field_json(field, object);
    if (const auto* lights = KyrCast<KyrLightState>(&object)) {
        // Empty slots are written as null and not skipped, so that the position in the array stays
        // the slot number. The texture units below follow the same rule.
        Json slots = Json::array();
        for (int32_t i = 0; i < KyrLightState::kSlots; ++i) slots.push_back(index_json(lights->GetLight(i), index));
        fields["lights"] = slots;
    }
    if (const auto* textures = KyrCast<KyrTextureState>(&object)) {
        Json units = Json::array();
        for (int32_t i = 0; i < KyrTextureState::kUnits; ++i)
            units.push_back(index_json(textures->GetTexture(i), index));
        fields["textures"] = units;
    }
    if (const auto* texture = KyrCast<KyrTexture>(&object)) fields["image"] = index_json(texture->GetImage(), index);
    if (const auto* effect = KyrCast<KyrEffectState>(&object)) {
        fields["effect_type"] = effect->GetEffectType();
        fields["target"] = index_json(effect->GetTarget(), index);
        fields["next"] = index_json(effect->GetNext(), index);
    }
    if (const auto* image = KyrCast<KyrImage>(&object)) {
        fields["host_linked"] = image->IsHostLinked();
        fields["current_frame"] = image->GetCurrentFrame();
    }
    // Null, not an empty object, tells scene_to_json to leave the "fields" key out.
    return fields.empty() ? Json(nullptr) : fields;
}

// A spatial's local transform, to compare with the model it came from.
Json local_json(const KyrSpatial& spatial) {
    // The rotation is written w first, then x, y, z; a reader that expects w last must reorder it.
    const KyrTransformLayer& local = spatial.Local();
    return {{"translation", vector_json(local.translate.x, local.translate.y, local.translate.z)},
            {"rotation", Json::array({local.rotate.w, local.rotate.x, local.rotate.y, local.rotate.z})},
            {"scale", vector_json(local.scale.x, local.scale.y, local.scale.z)}};
}

// A geometry's figures: vertices and triangles, segments or points.
Json geometry_json(const KyrGeometry& geometry) {
    Json figures = {{"vertices", geometry.GetVertexQuantity()}};
    if (const auto* mesh = KyrCast<KyrTriMesh>(&geometry)) {
        figures["triangles"] = mesh->GetTriangleQuantity();
    } else if (const auto* line = KyrCast<KyrPolyline>(&geometry)) {
        const int32_t drawn = line->GetActiveQuantity();
        // An open line of n active points has n - 1 segments and a closed one n, so 4 points give
        // 3 or 4. Fewer than 2 points count as 0, which also keeps an empty line from giving -1.
        figures["segments"] = drawn < 2 ? 0 : drawn - 1 + (line->IsClosed() ? 1 : 0);
    } else if (const auto* points = KyrCast<KyrPolypoint>(&geometry)) {
        figures["points"] = points->GetActiveQuantity();
    }
    return figures;
}

// What each effect generates in the scene's first frame (time 0): the
// scene is brought to that time, then every effect counted as it would draw.
std::map<const KyrObject*, Json> generated_geometry(KyrStream& stream, const std::vector<KyrObject*>& objects) {
    // The update starts from the top-level objects; those that are not spatials are passed over.
    for (int i = 0; i < stream.GetObjectCount(); ++i)
        if (auto* spatial = KyrCast<KyrSpatial>(stream.GetObjectAt(i))) spatial->UpdateGeometricState(0.0f, true);
    std::map<const KyrObject*, Json> generated;
    // Goes through the whole registered list, since effects may sit anywhere in the graph. Other
    // objects get no entry, and scene_to_json relies on that to decide who receives a "generated"
    // key.
    for (KyrObject* object : objects) {
        auto* effect = KyrCast<KyrEffectState>(object);
        if (!effect) continue;
        const KyrGeneratedGeometry g = CountGeneratedGeometry(*effect);
        generated[object] = {{"vertices", g.vertices}, {"triangles", g.triangles}, {"lines", g.lines},
                             {"points", g.points}};
    }
    return generated;
}

}  // namespace

nlohmann::ordered_json scene_to_json(KyrStream& stream, const std::string& path) {
    const std::vector<KyrObject*> objects = registered_objects(stream);
    // The references of each record, as indices into the list, come from
    // saving the graph once more with the written link ids recorded.
    std::vector<uint8_t> body;
    // Recording is on only around this save. The bytes in body are not used; the save is run for
    // the links it records.
    stream.RecordReferences(true);
    const bool saved = stream.SaveBuffer(body);
    stream.RecordReferences(false);
    const std::vector<std::vector<int>>& references = stream.GetRecordedReferences();

    // The list turned round, from pointer to position, so that links can be written as numbers.
    std::map<const KyrObject*, int> index;
    for (size_t i = 0; i < objects.size(); ++i) index[objects[i]] = static_cast<int>(i);

    nlohmann::ordered_json tree;
    tree["file"] = path_text(path);
    tree["version"] = {{"major", stream.GetVersionMajor()}, {"minor", stream.GetVersionMinor()}};
    auto top_level = nlohmann::ordered_json::array();
    // Relies on each top-level object being in the registered list: operator[] would add an
    // unknown pointer with the value 0.
    for (int i = 0; i < stream.GetObjectCount(); ++i) top_level.push_back(index[stream.GetObjectAt(i)]);
    tree["top_level"] = top_level;
    auto list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < objects.size(); ++i) {
        nlohmann::ordered_json entry;
        entry["index"] = i;
        entry["class"] = objects[i]->GetType().GetName();
        entry["name"] = name_of(objects[i]);
        entry["id"] = objects[i]->GetID();
        // After a failed save, or for a record beyond the recorded ones, the key is still present
        // with an empty array, so readers need not test for it.
        entry["references"] = saved && i < references.size() ? nlohmann::ordered_json(references[i])
                                                               : nlohmann::ordered_json::array();
        if (const auto* spatial = KyrCast<KyrSpatial>(objects[i])) entry["local"] = local_json(*spatial);
        if (const auto* geometry = KyrCast<KyrGeometry>(objects[i])) entry["geometry"] = geometry_json(*geometry);
        Json fields = fields_json(*objects[i], index);
        if (!fields.is_null()) entry["fields"] = std::move(fields);
        list.push_back(entry);
    }
    // Last: evaluating the frame changes what the fields above report.
    const std::map<const KyrObject*, Json> generated = generated_geometry(stream, objects);
    // The first loop appended exactly one entry per object, so list[i] still belongs to
    // objects[i].
    for (size_t i = 0; i < objects.size(); ++i)
        if (const auto it = generated.find(objects[i]); it != generated.end()) list[i]["generated"] = it->second;
    // The assignment copies the list, so it has to come after the loop that adds "generated".
    tree["objects"] = list;
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [name, count] : counts_by_class(objects)) counts[name] = count;
    tree["counts"] = counts;
    tree["memory"] = stream.GetMemoryUsed();
    tree["disk"] = stream.GetDiskUsed();
    return tree;
}

std::string scene_dump_text(KyrStream& stream, const std::string& path) {
    const std::vector<KyrObject*> objects = registered_objects(stream);
    // Names are shown printable for the dump, then given back.
    std::vector<std::pair<KyrObject*, std::string>> renamed;
    std::map<std::string, std::string> place_of_address;
    for (size_t i = 0; i < objects.size(); ++i) {
        KyrObject* object = objects[i];
        // The key has to be spelled just as the dump spells an address. With glibc, %p gives 0x
        // and lower-case hex digits, the form the pattern below accepts.
        place_of_address[string_printf("%p", static_cast<const void*>(object))] = "#" + std::to_string(i);
        if (!object->GetName()) continue;
        const std::string shown = printable_name(object->GetName());
        // Compares contents, not pointers; a name that is already printable is left alone and
        // needs no restoring.
        if (shown == object->GetName()) continue;
        // The old name is copied into a std::string before SetName, because the pointer from
        // GetName may not outlive the change.
        renamed.emplace_back(object, object->GetName());
        object->SetName(shown.c_str());
    }
    const std::string text = stream.SaveText(printable_name(path_text(path)), 2, true);
    // By now the text is complete, so the old names can go back; without this a later save would
    // write the printable ones.
    for (const auto& [object, name] : renamed) object->SetName(name.c_str());

    // "this = 0x55d0c1a2b3c0" differs from run to run: the object's place
    // in save order instead.
    static const std::regex kAddressLine(R"(^(\s*this = )(0x[0-9a-f]+)$)");
    std::string dump;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // For the object at place 3, "  this = 0x55d0c1a2b3c0" becomes "  this = #3" with its
        // indent kept. The whole line must match, and an address not in the map stays as it is.
        if (std::regex_match(line, match, kAddressLine))
            if (const auto it = place_of_address.find(match[2].str()); it != place_of_address.end())
                line = match[1].str() + it->second;
        // getline strips the line break, so each line gets one back, including a last line that
        // had none.
        dump += line + "\n";
    }
    return dump;
}

void print_scene_summary(KyrStream& stream, const std::string& path, std::FILE* out) {
    const std::vector<KyrObject*> objects = registered_objects(stream);
    std::fprintf(out, "Scene: %s\n", path.c_str());
    // The minor number is padded to two digits: 3 and 8 print as 3.08.
    std::fprintf(out, "Version: %d.%02d\n", stream.GetVersionMajor(), stream.GetVersionMinor());
    std::fprintf(out, "Top-level objects: %d\n", stream.GetObjectCount());
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        const KyrObject* object = stream.GetObjectAt(i);
        std::fprintf(out, "  [%d] %s", i, object->GetType().GetName());
        // Unnamed objects show the class alone, so a pair of empty quotes means a name that is
        // empty.
        if (object->GetName()) std::fprintf(out, " \"%s\"", printable_name(object->GetName()).c_str());
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "Objects: %zu\n", objects.size());
    // Class names are padded to 32 columns to line up the counts; a longer name is not cut but
    // pushes its count to the right.
    for (const auto& [name, count] : counts_by_class(objects)) std::fprintf(out, "  %-32s %d\n", name.c_str(), count);
    std::fprintf(out, "Memory: %d bytes\n", stream.GetMemoryUsed());
    std::fprintf(out, "Disk: %d bytes\n", stream.GetDiskUsed());
}

}  // namespace vistrada::tools
