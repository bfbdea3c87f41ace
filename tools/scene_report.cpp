/*
 * Reports a scene stream as one JSON object or as a text summary. Both take the registered objects
 * first and count them by class; the JSON also lists each object with its links to others, written
 * as positions in that list. To obtain the links the graph is saved into a buffer that is then
 * dropped.
 */
#include "tools/scene_report.h"

#include <map>
#include <vector>

#include "scene/kyr_object.h"
#include "scene/kyr_stream.h"

namespace vistrada::tools {

namespace {

// The registration list of the top-level objects' graph: every object once,
// depth first, in the order a save writes the records.
std::vector<KyrObject*> registered_objects(KyrStream& stream) {
    // The stream is registered only for the length of this copy. The returned pointers do not own
    // the objects.
    stream.RegisterAll();
    std::vector<KyrObject*> objects;
    for (int i = 0; i < stream.GetRegisteredCount(); ++i) objects.push_back(stream.GetRegisteredAt(i));
    stream.ClearRegistration();
    return objects;
}

// The sorted map makes the classes come out in name order, whatever the order of the objects.
std::map<std::string, int> counts_by_class(const std::vector<KyrObject*>& objects) {
    std::map<std::string, int> counts;
    for (const KyrObject* object : objects) ++counts[object->GetType().GetName()];
    return counts;
}

// An unnamed object gives null, an empty name gives "". The bytes are passed on unchanged.
nlohmann::ordered_json name_of(const KyrObject* object) {
    return object->GetName() ? nlohmann::ordered_json(object->GetName()) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json scene_to_json(KyrStream& stream, const std::string& path) {
    const std::vector<KyrObject*> objects = registered_objects(stream);
    // The references of each record, as indices into the list, come from
    // saving the graph once more with the written link ids recorded.
    std::vector<uint8_t> body;
    // Switched off again right after the save, so that later saves on this stream do not record.
    stream.RecordReferences(true);
    const bool saved = stream.SaveBuffer(body);
    stream.RecordReferences(false);
    const std::vector<std::vector<int>>& references = stream.GetRecordedReferences();

    // Maps each object back to its position, for writing the top-level list as numbers.
    std::map<const KyrObject*, int> index;
    for (size_t i = 0; i < objects.size(); ++i) index[objects[i]] = static_cast<int>(i);

    nlohmann::ordered_json tree;
    tree["file"] = path;
    tree["version"] = {{"major", stream.GetVersionMajor()}, {"minor", stream.GetVersionMinor()}};
    auto top_level = nlohmann::ordered_json::array();
    // Expects each top-level object to be registered, as operator[] would enter an unknown one as
    // 0.
    for (int i = 0; i < stream.GetObjectCount(); ++i) top_level.push_back(index[stream.GetObjectAt(i)]);
    tree["top_level"] = top_level;
    auto list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < objects.size(); ++i) {
        nlohmann::ordered_json entry;
        entry["index"] = i;
        entry["class"] = objects[i]->GetType().GetName();
        entry["name"] = name_of(objects[i]);
        entry["id"] = objects[i]->GetID();
        // The saved flag and the bounds test turn a failed or shorter recording into an empty
        // array, and the key is present either way.
        entry["references"] = saved && i < references.size() ? nlohmann::ordered_json(references[i])
                                                               : nlohmann::ordered_json::array();
        list.push_back(entry);
    }
    tree["objects"] = list;
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [name, count] : counts_by_class(objects)) counts[name] = count;
    tree["counts"] = counts;
    tree["memory"] = stream.GetMemoryUsed();
    tree["disk"] = stream.GetDiskUsed();
    return tree;
}

void print_scene_summary(KyrStream& stream, const std::string& path, std::FILE* out) {
    const std::vector<KyrObject*> objects = registered_objects(stream);
    std::fprintf(out, "Scene: %s\n", path.c_str());
    // Minor versions take two digits, so 4 and 2 print as 4.02.
    std::fprintf(out, "Version: %d.%02d\n", stream.GetVersionMajor(), stream.GetVersionMinor());
    std::fprintf(out, "Top-level objects: %d\n", stream.GetObjectCount());
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        const KyrObject* object = stream.GetObjectAt(i);
        std::fprintf(out, "  [%d] %s", i, object->GetType().GetName());
        if (object->GetName()) std::fprintf(out, " \"%s\"", object->GetName());
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "Objects: %zu\n", objects.size());
    // The count follows a name padded to 32 columns; longer names are printed in full.
    for (const auto& [name, count] : counts_by_class(objects)) std::fprintf(out, "  %-32s %d\n", name.c_str(), count);
    std::fprintf(out, "Memory: %d bytes\n", stream.GetMemoryUsed());
    std::fprintf(out, "Disk: %d bytes\n", stream.GetDiskUsed());
}

}  // namespace vistrada::tools
