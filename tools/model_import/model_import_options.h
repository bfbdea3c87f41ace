// What `vistrada scene import` and `vistrada import` ask of a model's
// conversion, and what one conversion yields.
#pragma once

#include <string>
#include <vector>

#include "scene/core/kyr_object.h"
#include "tools/model_import/import_summary.h"

namespace vistrada {
class KyrNode;
}

namespace vistrada::tools {

struct ModelImportOptions {
    float scale = 1.0f;  // on top of the model's own unit
    // The tick grid of --tracks and morph tracks: a new document's at 120 BPM,
    // 32 slots a second, whose keys also fall on the 64 of scene render.
    int fps = 32;
    bool tracks = false; // node animations as Rada tracks instead of keyframes
};

// An image the scene names: embedded in the model (its bytes, to be written
// beside the scene) or a file beside the model (`source`, to be copied
// beside the scene under `name`).
struct SceneImage {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string source;
};

struct ConvertedScene {
    KyrRef<KyrNode> root;
    std::vector<SceneImage> images;
    ImportSummary summary;
    float duration = 0.0f;  // seconds of animation
};

}  // namespace vistrada::tools
