// AnimationConverter: a model's animation as controllers of the scene.
//
// Node animations become keyframe controllers on the nodes they move, in
// seconds (the first animation; the scene has one time line), or with
// --tracks Rada tracks on the document's time grid (TrackConverter). Skins
// become skin controllers (SkinConverter), morph targets morph tracks
// (MorphConverter). Each needs controller classes that this build's scene
// library may not have: the scene factory says which it can make, and what
// it cannot is reported as dropped (or, for --tracks, refused before the
// model is read).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct aiAnimation;
struct aiMesh;
struct aiMeshMorphAnim;
struct aiScene;

namespace vistrada {
class KyrGeometry;
class KyrNode;
}  // namespace vistrada

namespace vistrada::tools {

struct ConvertedScene;
struct ModelImportOptions;

// Where a mesh of the model was placed: the node and the geometries made.
struct MeshPlacement {
    std::string node;
    std::vector<KyrGeometry*> geometries;
};
using MeshPlacements = std::map<unsigned, std::vector<MeshPlacement>>;

class AnimationConverter {
public:
    // Whether the scene factory can make the class (its stream records are
    // known to this build).
    static bool FactoryCanCreate(const char* class_name);
    // Empty when --tracks can be honoured, else why not.
    static std::string TracksUnavailable();

    AnimationConverter(const aiScene& scene, const std::map<std::string, KyrNode*>& nodes,
                       const MeshPlacements& placements, ConvertedScene& out)
        : scene_(scene), nodes_(nodes), placements_(placements), out_(out) {}

    void ConvertNodeAnimations(const ModelImportOptions& options);
    void ConvertSkins();
    // `fps`: the time grid of the morph tracks' keys.
    void ConvertMorphTargets(int fps);

private:
    void ConvertKeyframes(const aiAnimation& animation);
    void ConvertTracks(const aiAnimation& animation, int fps);
    // The node of an animation channel, or null after saying it was dropped.
    KyrNode* AnimatedNode(const char* name);
    // The morph channel of the first animation for a mesh placed on `node`.
    const aiMeshMorphAnim* MorphChannel(const aiMesh& mesh, const std::string& node) const;
    using Deform = std::function<bool(const aiMesh& mesh, const std::string& name, const std::string& node,
                                      KyrGeometry& geometry)>;
    // `deform` on every geometry of the meshes that have some of what
    // `count_of` counts, when the factory can make `controller`; else one
    // "dropped" line per mesh, `unsupported` and then what the mesh does
    // instead (`result`). A mesh placed by several nodes shares its
    // vertices between the placements, which cannot then deform each on its
    // own: dropped too. Returns how many geometries `deform` took.
    int ForEachDeformedGeometry(unsigned (*count_of)(const aiMesh&), const char* what, const char* unit,
                                const char* controller, const char* unsupported, const char* result,
                                const Deform& deform);

    const aiScene& scene_;
    const std::map<std::string, KyrNode*>& nodes_;
    const MeshPlacements& placements_;
    ConvertedScene& out_;
};

}  // namespace vistrada::tools
