// KyrEffectModel: the simplest effect state, which draws the triangles of
// the mesh it is attached to with the arrays the renderer has set up.
//
// Indices beyond the mesh's vertices would make the graphics library read
// outside the arrays: the model draws only the leading triangles whose
// indices all name vertices. The check walks the indices every frame, as
// the graphics library does anyway; index data may change in place.
#pragma once

#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

class KyrEffectDrawApi;
class KyrTriMesh;

KYR_DECLARE_TYPE(KyrEffectModel);

class KyrEffectModel : public KyrEffectState {
public:
    KyrEffectModel() = default;

    static const KyrTypeRecord& ClassType() { return kKyrEffectModelType; }

    // ---- KyrObject operations: the record is the effect state's ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectModelType; }
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 0; }
    // Issues the target mesh's triangles; succeeds whatever the target is.
    bool DrawEffect() override;

    // How many indices DrawEffect issues for the mesh (0: nothing to draw).
    static int32_t CountDrawableIndices(const KyrTriMesh& mesh);
    // Issues the mesh's drawable triangles with the arrays the renderer has
    // set up (what DrawEffect does; other effects redraw meshes with it).
    static void DrawMeshTriangles(KyrTriMesh& mesh, KyrEffectDrawApi& api);
};

}  // namespace vistrada
