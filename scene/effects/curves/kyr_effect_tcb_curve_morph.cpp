#include "scene/effects/curves/kyr_effect_tcb_curve_morph.h"

#include <array>
#include <cmath>

#include "scene/core/kyr_factory_registry.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/effects/kyr_effect_math.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectTCBCurveMorph, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectTCBCurveMorph);
KYR_FIELD_TABLE(KyrEffectTCBCurveMorph);

KyrFieldTable KyrEffectTCBCurveMorph::Fields() {
    static const auto fields = [] {
        std::array<KyrField, kBundleFields + 1> table;
        const KyrFieldTable bundle = BundleFields();
        std::copy(bundle.begin(), bundle.end(), table.begin());
        table.back() = {nullptr, "morph_position", KyrFieldType::kFloat,
                        KYR_FIELD_ADDRESS(KyrEffectTCBCurveMorph, morph_position), 10254};
        return table;
    }();
    return fields;
}

KyrEffectTCBCurveMorph::KyrEffectTCBCurveMorph() { AddFieldProperties(*this, Fields()); }

void KyrEffectTCBCurveMorph::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrEffectState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrEffectTCBCurveMorph::Save(KyrStream& stream) {
    KyrEffectState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrEffectTCBCurveMorph::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildEffectStateTree, kKyrEffectTCBCurveMorphType);
}

int32_t KyrEffectTCBCurveMorph::MemoryUsed() const {
    return KyrTCBCurveBundle::MemoryUsed() +
           static_cast<int32_t>(sizeof(KyrEffectTCBCurveMorph) - sizeof(KyrTCBCurveBundle));
}

int32_t KyrEffectTCBCurveMorph::DiskUsed() const {
    return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields());
}

// ---- Drawing ----

KyrEffectTCBCurveMorph::Blend KyrEffectTCBCurveMorph::BlendOf(float morph_position, uint32_t curve_count) {
    const float floor = std::floor(morph_position);
    const uint32_t first = uint32_t(TruncateToInt32(floor)) % curve_count;
    const uint32_t second = first + 1 == curve_count ? 0 : first + 1;
    return {first, second, morph_position - floor};
}

bool KyrEffectTCBCurveMorph::DrawEffect() {
    const auto* mesh = KyrCast<KyrTriMesh>(GetTarget());
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (!mesh || !api) return true;
    Prepare(*mesh);
    BeginLines(*api, *mesh);
    const int32_t length = SampleLength();
    if (CurveCount() > 0 && length > 1) {
        const Blend blend = BlendOf(morph_position, uint32_t(CurveCount()));
        const std::vector<KyrVector3f>& a = Samples()[blend.first];
        const std::vector<KyrVector3f>& b = Samples()[blend.second];
        const KyrColorRGB& color = LineColor();
        const float fade = 1.0f / float(length);
        float alpha = 1.0f;
        api->Begin(KyrEffectDrawApi::kLineStrip);
        for (size_t i = 0; i < a.size(); ++i) {
            const KyrVector3f p = a[i] * (1.0f - blend.weight) + b[i] * blend.weight;
            api->Color4f(color.r, color.g, color.b, alpha);
            api->Vertex3f(p.x, p.y, p.z);
            alpha -= fade;
        }
        api->End();
    }
    EndLines(*api);
    return true;
}

}  // namespace vistrada
