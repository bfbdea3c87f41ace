// KyrEffectTCBCurveMorph: the curve bundle of the curve field, of which one
// line strip is drawn, blended between two neighbouring curves by an
// animatable morph position.
#pragma once

#include "scene/effects/curves/kyr_tcb_curve_bundle.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrEffectTCBCurveMorph);

class KyrEffectTCBCurveMorph : public KyrTCBCurveBundle {
public:
    KyrEffectTCBCurveMorph();

    static const KyrTypeRecord& ClassType() { return kKyrEffectTCBCurveMorphType; }
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectTCBCurveMorphType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 8; }
    bool DrawEffect() override;

    // The two curves blended at a morph position and the weight of the
    // second: floor (position) modulo the curve count, the next one (the
    // first after the last), and the fraction.
    struct Blend {
        uint32_t first;
        uint32_t second;
        float weight;
    };
    static Blend BlendOf(float morph_position, uint32_t curve_count);

    float morph_position = 0.0f;
};

}  // namespace vistrada
