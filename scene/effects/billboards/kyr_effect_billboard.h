// KyrEffectBillboard: one camera-facing textured quad centred on every
// distinct vertex position of the triangle mesh it is attached to.
//
// The points are found at the first draw with a mesh and kept for the
// effect's life; the quads are refilled in place every draw, so they follow
// vertices that move.
#pragma once

#include "scene/effects/billboards/kyr_billboard_quads.h"
#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrEffectBillboard);

class KyrEffectBillboard : public KyrEffectState {
public:
    KyrEffectBillboard();

    static const KyrTypeRecord& ClassType() { return kKyrEffectBillboardType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectBillboardType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 1; }
    bool DrawEffect() override;

    const KyrBillboardQuads& Quads() const { return quads_; }

    float size_x = 100.0f;
    float size_y = 100.0f;
    float angle = 0.0f;  // degrees about the view direction

private:
    KyrBillboardQuads quads_;
};

}  // namespace vistrada
