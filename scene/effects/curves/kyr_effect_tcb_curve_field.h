// KyrEffectTCBCurveField: a bundle of smooth random curves drawn as fading line strips.
#pragma once

#include "scene/effects/curves/kyr_tcb_curve_bundle.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrEffectTCBCurveField);

class KyrEffectTCBCurveField : public KyrTCBCurveBundle {
public:
    KyrEffectTCBCurveField();

    static const KyrTypeRecord& ClassType() { return kKyrEffectTCBCurveFieldType; }
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectTCBCurveFieldType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 7; }
    bool DrawEffect() override;
};

}  // namespace vistrada
