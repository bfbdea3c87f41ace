// KyrEffectTexTransformer: draws the mesh it is attached to once more, with
// a texture matrix built from translate, rotate and scale values, on every
// texture unit or on one.
//
// Its fields are animatable but not stored: a loaded transformer starts at
// its defaults. The unit count comes from the graphics library when the
// scene is published; before that the mesh is drawn without touching the
// texture units. Afterwards the model-view stack and texture unit 0 are
// current again, as the renderer expects them.
#pragma once

#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

class KyrEffectDrawApi;

KYR_DECLARE_TYPE(KyrEffectTexTransformer);

class KyrEffectTexTransformer : public KyrEffectState {
public:
    static constexpr int32_t kMaxUnits = 8;

    KyrEffectTexTransformer();

    static const KyrTypeRecord& ClassType() { return kKyrEffectTexTransformerType; }
    // The animatable fields (none of them stored).
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectTexTransformerType; }
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 9; }
    // Takes the unit count from the graphics library.
    bool PublishEffect() override;
    bool DrawEffect() override;

    int32_t GetUnitCount() const { return unit_count_; }

    int32_t transform_order = 0;  // 0 T R S, 1 R T S, 2 T S R, 3 R S T, 4 S T R, 5 S R T
    int32_t matrix_unit = 0;      // 0: every unit, else unit − 1 only
    int32_t enabled_unit = 0;     // 0: leave texturing; else only unit − 1 keeps it
    KyrVector3f translate;
    KyrVector3f rotate;  // degrees about x, then y, then z
    KyrVector3f scale{1.0f, 1.0f, 1.0f};

private:
    void LoadTextureMatrix(KyrEffectDrawApi& api) const;

    int32_t unit_count_ = 0;
};

}  // namespace vistrada
