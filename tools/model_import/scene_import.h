// SceneImport: a model file made into a scene file, as `vistrada scene
// import` and `vistrada import` do it: read by Assimp, converted, saved as a
// scene stream, and written with its images beside it, whole or not at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/model_import/model_import_options.h"

namespace vistrada::tools {

struct ImportedModel {
    std::vector<uint8_t> scene;  // the scene file: header and stream
    std::vector<SceneImage> images;
    ImportSummary summary;
    float duration = 0.0f;  // seconds of animation
};

class SceneImport {
public:
    // Whether Assimp reads files with this path's extension.
    static bool IsModelFile(const std::string& path);

    // Reads and converts the model. 0, or the exit status with `error`: 66
    // the file is missing, 65 the model is broken or holds nothing to show,
    // 69 --tracks cannot be honoured by this build.
    static int Import(const std::string& model_path, const ModelImportOptions& options, ImportedModel& out,
                      std::string& error);
    // The same from bytes in memory (no files beside it); `format_hint` is
    // the model's extension.
    static int ImportMemory(std::span<const uint8_t> bytes, const std::string& format_hint,
                            const ModelImportOptions& options, ImportedModel& out, std::string& error);

    // Writes the images beside the scene file, then the scene; when any
    // write fails the files written so far are removed. 0, or 73 / 74 with
    // `error`.
    static int Write(const ImportedModel& model, const std::string& scene_path, std::string& error);
};

}  // namespace vistrada::tools
