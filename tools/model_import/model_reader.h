// ModelReader: a model file (glTF, FBX, Collada, OBJ and whatever else
// Assimp reads) parsed into Assimp's scene, with Assimp's own validation of
// the result switched on.
//
// Polygons are triangulated and normals are generated where a mesh has none,
// so the converter only meets triangles, lines and points. A model that Assimp
// refuses, or whose data are not usable (positions that are not finite
// numbers), is reported with the reason and no scene.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct aiScene;
namespace Assimp {
class Importer;
}

namespace vistrada::tools {

class ModelReader {
public:
    // The post-processing every read runs.
    static unsigned PostProcessing();

    ModelReader();
    ~ModelReader();
    ModelReader(const ModelReader&) = delete;
    ModelReader& operator=(const ModelReader&) = delete;

    // Reads a model file; files it names (buffers, textures) are found
    // beside it. Null with `error` on failure.
    const aiScene* ReadFile(const std::string& path, std::string& error);
    // Reads a model from memory; `format_hint` is an extension such as
    // "glb" (may be empty). Files the model names cannot be found.
    const aiScene* ReadMemory(std::span<const uint8_t> bytes, const std::string& format_hint, std::string& error);

    // What Assimp warned of while reading (data it dropped or repaired).
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    class WarningLog;
    const aiScene* Check(const aiScene* scene, std::string& error);

    std::unique_ptr<Assimp::Importer> importer_;
    std::vector<std::string> warnings_;
};

}  // namespace vistrada::tools
