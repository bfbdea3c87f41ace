/*
 * Draws a single fading strip that moves from curve to curve as morph_position changes. DrawEffect
 * lets DrawLines prepare the bundle, asks BlendOf for two neighbours and a weight, and mixes their
 * stored samples point by point. The position takes no part in building or sampling, so animating
 * it costs neither.
 */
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
        // Filled once, on the first call: the shared fields at indices 0 to 13, morph_position at
        // 14. kBundleFields has to match the size of the bundle's table, or the copy would leave
        // gaps or run past the end.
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
    // The bundle's figure already holds its own sizeof, so only the difference is added.
    return KyrTCBCurveBundle::MemoryUsed() +
           static_cast<int32_t>(sizeof(KyrEffectTCBCurveMorph) - sizeof(KyrTCBCurveBundle));
}

int32_t KyrEffectTCBCurveMorph::DiskUsed() const {
    return KyrEffectState::DiskUsed() + FieldsDiskSize(*this, Fields());
}

// ---- Drawing ----

KyrEffectTCBCurveMorph::Blend KyrEffectTCBCurveMorph::BlendOf(float morph_position, uint32_t curve_count) {
    const float floor = std::floor(morph_position);
    // The count must not be 0 here. With 10 curves a position of 9.25 gives first 9, second 0 and
    // weight 0.25, so the last curve runs into the first.
    const uint32_t first = uint32_t(TruncateToInt32(floor)) % curve_count;
    const uint32_t second = first + 1 == curve_count ? 0 : first + 1;
    return {first, second, morph_position - floor};
}

bool KyrEffectTCBCurveMorph::DrawEffect() {
    return DrawLines([&](KyrEffectDrawApi& api) {
        // Nothing is built when, for instance, key_count is under 3; BlendOf would then take a
        // modulo by zero.
        if (CurveCount() == 0) return;
        const Blend blend = BlendOf(morph_position, uint32_t(CurveCount()));
        const std::vector<KyrVector3f>& a = Samples()[blend.first];
        const std::vector<KyrVector3f>& b = Samples()[blend.second];
        // BuildCurves gives all sample arrays the same length, so the size of a serves for b too.
        DrawFadingStrip(api, a.size(), [&](size_t i) { return a[i] * (1.0f - blend.weight) + b[i] * blend.weight; });
    });
}

}  // namespace vistrada
