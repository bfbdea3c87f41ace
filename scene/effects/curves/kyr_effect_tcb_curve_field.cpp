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

int32_t KyrEffectTCBCurveField::MemoryUsed() const { return KyrTCBCurveBundle::MemoryUsed(); }

int32_t KyrEffectTCBCurveField::DiskUsed() const {
    return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields());
}

// ---- Drawing ----

bool KyrEffectTCBCurveField::DrawEffect() {
    const auto* mesh = KyrCast<KyrTriMesh>(GetTarget());
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (!mesh || !api) return true;
    Prepare(*mesh);
    BeginLines(*api, *mesh);
    const int32_t length = SampleLength();
    if (length > 1) {
        const KyrColorRGB& color = LineColor();
        const float fade = 1.0f / float(length);
        for (const std::vector<KyrVector3f>& curve : Samples()) {
            api->Begin(KyrEffectDrawApi::kLineStrip);
            float alpha = 1.0f;
            for (const KyrVector3f& p : curve) {
                api->Color4f(color.r, color.g, color.b, alpha);
                api->Vertex3f(p.x, p.y, p.z);
                alpha -= fade;
            }
            api->End();
        }
    }
    EndLines(*api);
    return true;
}

}  // namespace vistrada
