// ModelConverter: a model as Assimp reads it, as a scene graph.
//
// The node hierarchy becomes KyrNodes with their names and local transforms
// (camera and light nodes where the model places a camera or a light), each
// node's meshes its child geometries with their materials' render states.
// Above the model's root sits one node that turns the model to the player's
// axes (AxisConversion) and holds the states of the whole scene: the depth
// test and the lights. A model without a camera gets one framing it, a
// model without lights a key light and an ambient light, and the summary
// says so.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene/core/kyr_math.h"
#include "tools/model_import/model_import_options.h"

struct aiMesh;
struct aiNode;
struct aiScene;

namespace vistrada {
class KyrNode;
class KyrLight;
}  // namespace vistrada

namespace vistrada::tools {

class MaterialConverter;
class MeshConverter;

class ModelConverter {
public:
    // Deeper hierarchies are refused (and so are cycles).
    static constexpr int kMaxDepth = 512;

    // `model_path` names the scene's root and places its texture files.
    ModelConverter(const aiScene& scene, const std::string& model_path, const ModelImportOptions& options)
        : scene_(scene), model_path_(model_path), options_(options) {}

    // False with `error` when the model cannot become a scene.
    bool Convert(ConvertedScene& out, std::string& error);

private:
    struct Walk;
    KyrRef<KyrNode> ConvertNode(const aiNode& node, const KyrMatrix4& parent_world, int depth, Walk& walk);
    KyrRef<KyrNode> MakeNode(const aiNode& node, float world_scale, Walk& walk);
    void AttachMeshes(const aiNode& node, KyrNode& target, const KyrMatrix4& world, Walk& walk);
    // The box of the mesh's vertices in the y-up frame, grown into the walk's.
    void GrowBox(const aiMesh& mesh, const KyrMatrix3& rotation, const KyrVector3f& translation, Walk& walk);
    void AttachSceneStates(KyrNode& root, Walk& walk);

    const aiScene& scene_;
    std::string model_path_;
    ModelImportOptions options_;
};

}  // namespace vistrada::tools
