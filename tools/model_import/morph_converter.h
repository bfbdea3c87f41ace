// MorphConverter: a mesh's morph targets (Assimp's anim meshes) and the
// animation's weights for them as a KyrMorphRadaController on its geometry.
//
// Assimp's targets are whole shapes blended as base + Σ wᵢ (targetᵢ − base);
// the morph track blends whole shapes as Σ wⱼ shapeⱼ. The track's first
// target is therefore the base shape with weight 1 − Σ wᵢ, followed by the
// model's targets with their own weights. Like the node tracks, the weights
// are sampled at every frame of `fps` frames per second, since the player
// takes keys on the document's time grid only.
#pragma once

#include <string>

struct aiMesh;
struct aiMeshMorphAnim;

namespace vistrada {
class KyrGeometry;
}

namespace vistrada::tools {

struct ImportSummary;

class MorphConverter {
public:
    MorphConverter(double seconds_per_tick, float duration, int fps, ImportSummary& summary)
        : seconds_per_tick_(seconds_per_tick), duration_(duration), fps_(fps), summary_(summary) {}

    // Attaches the morph track of `mesh` (named `name` in messages), keyed
    // by `channel`, to `geometry`; false, with what was dropped and why, when
    // the targets do not fit the mesh or nothing animates them.
    bool Attach(const aiMesh& mesh, const std::string& name, const aiMeshMorphAnim* channel, KyrGeometry& geometry);

private:
    // Why the targets cannot morph the mesh; empty when they can.
    static std::string Misfit(const aiMesh& mesh);

    double seconds_per_tick_;
    float duration_;
    int fps_;
    ImportSummary& summary_;
    double sampled_ = 0.0;  // weights sampled for the meshes so far
};

}  // namespace vistrada::tools
