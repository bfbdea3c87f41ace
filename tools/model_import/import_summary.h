// ImportSummary: what a model's conversion made and what it left out, for
// the demo maker (a few lines of text, or one JSON object with --json).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vistrada::tools {

struct ImportSummary {
    int nodes = 0;
    int meshes = 0;      // geometries made: triangle meshes, polylines, polypoints
    int triangles = 0;
    int materials = 0;
    int textures = 0;
    int cameras = 0;     // from the model
    int lights = 0;      // from the model
    int animations = 0;  // animations converted
    int keyframe_controllers = 0;
    int tracks = 0;            // Rada tracks of node animations (--tracks)
    int skin_controllers = 0;  // one per skinned geometry
    int morph_tracks = 0;      // one per morphing geometry
    // What the converter added because the model lacks it ("a default
    // camera framing the model", ...).
    std::vector<std::string> added;
    // What Assimp warned of while reading the model.
    std::vector<std::string> warnings;
    // What was left out, each "what: why".
    std::vector<std::string> dropped;

    void Drop(std::string what, const std::string& why) { dropped.push_back(std::move(what) + ": " + why); }

    nlohmann::ordered_json ToJson() const;
    static ImportSummary FromJson(const nlohmann::ordered_json& json);
    void Print(std::FILE* out) const;
};

}  // namespace vistrada::tools
