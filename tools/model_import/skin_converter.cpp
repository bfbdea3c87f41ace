/*
 * Binds a triangle mesh to the nodes its bones name. Attach looks each bone up by name,
 * InfluencesOf turns its weights into influences, and both lists go to one skin controller on the
 * geometry. A bone without a node is reported and left out, while a mesh that is not made of
 * triangles, or has no bone left, is reported and stays unskinned.
 */
#include "tools/model_import/skin_converter.h"

#include <assimp/mesh.h>

#include <cmath>
#include <vector>

#include "scene/animation/kyr_skin_controller.h"
#include "scene/geometry/kyr_geometry.h"
#include "scene/nodes/kyr_node.h"
#include "tools/model_import/import_summary.h"

namespace vistrada::tools {

namespace {

// A bone's weights as influences: vertices the mesh has, finite non-zero
// weights, each vertex in the bone's space.
std::vector<KyrSkinController::Influence> InfluencesOf(const aiBone& bone, const aiMesh& mesh) {
    std::vector<KyrSkinController::Influence> influences;
    for (unsigned w = 0; w < bone.mNumWeights; ++w) {
        const aiVertexWeight& weight = bone.mWeights[w];
        // The index test has to come before the vertex is read below; a weight of 0 would move
        // nothing.
        if (weight.mVertexId >= mesh.mNumVertices || !std::isfinite(weight.mWeight) || weight.mWeight == 0.0f)
            continue;
        const aiVector3D offset = bone.mOffsetMatrix * mesh.mVertices[weight.mVertexId];
        // Finite input is not enough: the offset matrix may hold values that are not finite, or
        // the product may overflow.
        if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) continue;
        influences.push_back({int32_t(weight.mVertexId), weight.mWeight, {offset.x, offset.y, offset.z}});
    }
    return influences;
}

}  // namespace

bool SkinConverter::Attach(const aiMesh& mesh, const std::string& name, KyrGeometry& geometry) {
    // Lines and points are reordered into runs: their vertices are no
    // longer the model's.
    if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) {
        summary_.Drop("skin of mesh '" + name + "'", "only triangle meshes are skinned; the mesh stays in its rest pose");
        return false;
    }
    std::vector<KyrNode*> bones;
    std::vector<std::vector<KyrSkinController::Influence>> influences;
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        if (!mesh.mBones[b]) continue;
        const aiBone& bone = *mesh.mBones[b];
        const auto node = nodes_.find(bone.mName.C_Str());
        if (node == nodes_.end()) {
            summary_.Drop("bone '" + std::string(bone.mName.C_Str()) + "' of mesh '" + name + "'",
                          "the model has no node of that name; the vertices it weighs follow the other bones");
            continue;
        }
        // The lists run in parallel, influences[i] belonging to bones[i], so a bone is skipped
        // before either grows. A bone with no usable weight still takes its place in both.
        bones.push_back(node->second);
        influences.push_back(InfluencesOf(bone, mesh));
    }
    // Also reached when the mesh lists no bones at all.
    if (bones.empty()) {
        summary_.Drop("skin of mesh '" + name + "'", "none of its bones is a node of the model; the mesh stays in its "
                                                     "rest pose");
        return false;
    }
    KyrRef<KyrSkinController> skin = new KyrSkinController();
    skin->SetBones(std::move(bones), std::move(influences));
    geometry.AttachController(skin.Get());
    return true;
}

}  // namespace vistrada::tools
