/*
 * Takes a model from a file or from bytes to a saved scene stream in memory, and from there to
 * disk. Import and ImportMemory check the options, let a ModelReader parse the model and hand its
 * scene to Convert, which fills an ImportedModel. Write is a separate step that needs only that
 * result, not the reader or Assimp's scene. Failures come back as an exit status with the reason
 * in `error`.
 */
#include "tools/model_import/scene_import.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>

#include "base/whole_file.h"
#include "scene/core/kyr_stream.h"
#include "scene/nodes/kyr_node.h"
#include "tools/cli/exit_status.h"
#include "tools/model_import/animation_converter.h"
#include "tools/model_import/model_converter.h"
#include "tools/model_import/model_reader.h"

namespace vistrada::tools {

namespace {

int Convert(const aiScene& scene, const ModelReader& reader, const std::string& model_path,
            const ModelImportOptions& options, ImportedModel& out, std::string& error) {
    ConvertedScene converted;
    converted.summary.warnings = reader.Warnings();
    if (!ModelConverter(scene, model_path, options).Convert(converted, error)) return kDataError;
    // Counts the meshes that were converted, not those Assimp listed, so a scene that passed the
    // reader can still end here.
    if (converted.summary.meshes == 0) {
        error = "the model holds no mesh to show";
        return kDataError;
    }
    KyrStream stream;
    stream.Insert(converted.root.Get());
    if (!stream.SaveBytes(out.scene)) {
        error = "the converted scene does not save";
        return kInternalError;
    }
    // Moved only after the stream has saved: on an earlier failure the caller's images, summary
    // and duration are as they were.
    out.images = std::move(converted.images);
    out.summary = std::move(converted.summary);
    out.duration = converted.duration;
    return 0;
}

// An empty reason means tracks can be had. Runs before the model is read, so a request that cannot
// be met costs no parsing.
int CheckOptions(const ModelImportOptions& options, std::string& error) {
    if (!options.tracks) return 0;
    error = AnimationConverter::TracksUnavailable();
    return error.empty() ? 0 : kUnavailable;
}

// Removes what an unfinished write made.
void RemoveAll(const std::vector<std::filesystem::path>& written) {
    for (const auto& path : written) {
        // Errors are swallowed so that the caller reports the write that failed, not the cleanup.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

}  // namespace

bool SceneImport::IsModelFile(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    // The extension keeps its dot (\"a/b.glb\" gives \".glb\"); a name without one is no model. No
    // file is opened.
    return !extension.empty() && Assimp::Importer().IsExtensionSupported(extension);
}

int SceneImport::Import(const std::string& model_path, const ModelImportOptions& options, ImportedModel& out,
                        std::string& error) {
    if (const int status = CheckOptions(options, error)) return status;
    std::error_code status_error;
    // Gives a missing file its own status; a folder passes here and is refused by the reader as a
    // data error.
    if (!std::filesystem::exists(model_path, status_error)) {
        error = "no such file";
        return kNoInput;
    }
    // Must live until Convert returns, since Assimp's importer owns the scene it hands out.
    ModelReader reader;
    const aiScene* scene = reader.ReadFile(model_path, error);
    if (!scene) return kDataError;
    return Convert(*scene, reader, model_path, options, out, error);
}

int SceneImport::ImportMemory(std::span<const uint8_t> bytes, const std::string& format_hint,
                              const ModelImportOptions& options, ImportedModel& out, std::string& error) {
    if (const int status = CheckOptions(options, error)) return status;
    ModelReader reader;
    const aiScene* scene = reader.ReadMemory(bytes, format_hint, error);
    if (!scene) return kDataError;
    return Convert(*scene, reader, "model." + format_hint, options, out, error);
}

int SceneImport::Write(const ImportedModel& model, const std::string& scene_path, std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(scene_path).parent_path();
    std::vector<std::filesystem::path> written;
    for (const SceneImage& image : model.images) {
        const std::filesystem::path target = folder / image.name;
        std::error_code same_error;
        // The texture already lies where it would go, as when a scene is saved beside its model. A
        // target that does not exist yet is not equivalent, so it is copied.
        if (!image.source.empty() && std::filesystem::equivalent(image.source, target, same_error)) continue;
        std::vector<uint8_t> copied;
        if (!image.source.empty() && read_regular_file(image.source, copied, error) != ReadFailure::kNone) {
            RemoveAll(written);
            error = "cannot read the texture '" + image.source + "': " + error;
            return kDataError;
        }
        // Asked before the write, after which the answer would be yes in either case.
        const bool existed = std::filesystem::exists(target, same_error);
        const WriteFailure failure = write_whole_file(target, image.source.empty() ? image.bytes : copied, error);
        if (failure != WriteFailure::kNone) {
            RemoveAll(written);
            error = "cannot write the texture '" + target.string() + "': " + error;
            return failure == WriteFailure::kCannotCreate ? kCannotCreate : kIoError;
        }
        // Only files this call created are listed, so cleanup does not delete one that was there
        // before.
        if (!existed) written.push_back(target);
    }
    // Written last, so a new scene file does not appear before the images it needs.
    const WriteFailure failure = write_whole_file(scene_path, model.scene, error);
    if (failure != WriteFailure::kNone) {
        RemoveAll(written);
        error = "cannot write '" + scene_path + "': " + error;
        return failure == WriteFailure::kCannotCreate ? kCannotCreate : kIoError;
    }
    return 0;
}

}  // namespace vistrada::tools
