/*
 * Draws each curve of the bundle as its own fading line strip and stores the bundle's shared
 * fields with nothing added.
 */
#include "scene/effects/curves/kyr_effect_tcb_curve_field.h"

#include "scene/core/kyr_factory_registry.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectTCBCurveField, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectTCBCurveField);
KYR_FIELD_TABLE(KyrEffectTCBCurveField);

KyrFieldTable KyrEffectTCBCurveField::Fields() { return BundleFields(); }

KyrEffectTCBCurveField::KyrEffectTCBCurveField() { AddFieldProperties(*this, Fields()); }

void KyrEffectTCBCurveField::Load(KyrStream& stream, KyrStreamLink& link) {
    // The bundle has no Load of its own, so this goes straight to the effect state. Its data
    // stands ahead of the fields in the stream, and Save has to keep the same order.
    KyrEffectState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrEffectTCBCurveField::Save(KyrStream& stream) {
    KyrEffectState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrEffectTCBCurveField::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildEffectStateTree, kKyrEffectTCBCurveFieldType);
}

// This class adds no data members, so the bundle's count already covers it.
int32_t KyrEffectTCBCurveField::MemoryUsed() const { return KyrTCBCurveBundle::MemoryUsed(); }

int32_t KyrEffectTCBCurveField::DiskUsed() const {
    return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields());
}

// ---- Drawing ----

bool KyrEffectTCBCurveField::DrawEffect() {
    // DrawLines prepares the curves before it calls this, so the samples are current; with no
    // curves built the loop draws nothing.
    return DrawLines([&](KyrEffectDrawApi& api) {
        for (const std::vector<KyrVector3f>& curve : Samples())
            DrawFadingStrip(api, curve.size(), [&](size_t i) { return curve[i]; });
    });
}

}  // namespace vistrada
