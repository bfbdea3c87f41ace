/*
 * Turns the counts and messages of a model's conversion into JSON and back, and prints them as
 * text. Writing and reading each spell out the key names, so a new field has to be added to both
 * with the same key, or it is lost on the way. Printing reads the fields directly and needs
 * neither.
 */
#include "tools/model_import/import_summary.h"

namespace vistrada::tools {

nlohmann::ordered_json ImportSummary::ToJson() const {
    // Each inner pair starts with a string, which makes the whole list a JSON object; ordered_json
    // keeps the keys in the order given here instead of sorting them.
    return nlohmann::ordered_json{{"nodes", nodes},
                                  {"meshes", meshes},
                                  {"triangles", triangles},
                                  {"materials", materials},
                                  {"textures", textures},
                                  {"cameras", cameras},
                                  {"lights", lights},
                                  {"animations", animations},
                                  {"keyframe_controllers", keyframe_controllers},
                                  {"tracks", tracks},
                                  {"skin_controllers", skin_controllers},
                                  {"morph_tracks", morph_tracks},
                                  {"added", added},
                                  {"warnings", warnings},
                                  {"dropped", dropped}};
}

ImportSummary ImportSummary::FromJson(const nlohmann::ordered_json& json) {
    ImportSummary summary;
    // Pairs each key with the address of its field, so that one assignment fills the counts. The
    // first pair is written as std::pair because the list's element type is deduced from it; the
    // bare braces after it convert to that type. at() throws on a missing key, so an incomplete
    // object is refused rather than read as zeros.
    for (auto [key, field] : {std::pair{"nodes", &summary.nodes}, {"meshes", &summary.meshes},
                              {"triangles", &summary.triangles}, {"materials", &summary.materials},
                              {"textures", &summary.textures}, {"cameras", &summary.cameras},
                              {"lights", &summary.lights}, {"animations", &summary.animations},
                              {"keyframe_controllers", &summary.keyframe_controllers}, {"tracks", &summary.tracks},
                              {"skin_controllers", &summary.skin_controllers}, {"morph_tracks", &summary.morph_tracks}})
        *field = json.at(key).get<int>();
    summary.added = json.at("added").get<std::vector<std::string>>();
    summary.warnings = json.at("warnings").get<std::vector<std::string>>();
    summary.dropped = json.at("dropped").get<std::vector<std::string>>();
    return summary;
}

void ImportSummary::Print(std::FILE* out) const {
    std::fprintf(out, "nodes %d, meshes %d, triangles %d, materials %d, textures %d, cameras %d, lights %d, "
                      "animations %d\n",
                 nodes, meshes, triangles, materials, textures, cameras, lights, animations);
    // One count above zero is enough to print all four; when they are all zero the line is left
    // out.
    if (keyframe_controllers || tracks || skin_controllers || morph_tracks)
        std::fprintf(out, "keyframe controllers %d, tracks %d, skin controllers %d, morph tracks %d\n",
                     keyframe_controllers, tracks, skin_controllers, morph_tracks);
    for (const std::string& what : added) std::fprintf(out, "added: %s\n", what.c_str());
    for (const std::string& what : warnings) std::fprintf(out, "assimp: %s\n", what.c_str());
    for (const std::string& what : dropped) std::fprintf(out, "dropped: %s\n", what.c_str());
}

}  // namespace vistrada::tools
