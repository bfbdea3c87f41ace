/*
 * Builds random TCB curves from the stored fields, samples them into point arrays and sets up the
 * line state for drawing them. Prepare runs before each draw and decides how much work is due: the
 * point list once, the curves when the build key differs, the samples after a rebuild or when
 * start or end changes. The curves come from the shared generator, seeded with curve_seed, so the
 * order of its calls is part of the result. Memory for curves and samples is taken from the
 * effects' budget and given back on a rebuild or in the destructor.
 */
#include "scene/effects/curves/kyr_tcb_curve_bundle.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/shared_random.h"
#include "scene/effects/billboards/kyr_billboard_quads.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/states/kyr_material_state.h"

namespace vistrada {

namespace {
using Bundle = KyrTCBCurveBundle;
// The box constant of the curve keys (1 / 32767 as the curves write it).
constexpr float kBoxScale = 3.051851e-05f;
}  // namespace

KyrFieldTable KyrTCBCurveBundle::BundleFields() {
    using T = KyrFieldType;
    static const KyrField fields[kBundleFields] = {
        {nullptr, "curve_mode", T::kInt, KYR_FIELD_ADDRESS(Bundle, curve_mode), 10240},
        {nullptr, "curve_count", T::kInt, KYR_FIELD_ADDRESS(Bundle, curve_count), 10241},
        {nullptr, "key_count", T::kInt, KYR_FIELD_ADDRESS(Bundle, key_count), 10242},
        {nullptr, "box_size_x", T::kFloat, KYR_FIELD_ADDRESS(Bundle, box_size.x), 10243},
        {nullptr, "box_size_y", T::kFloat, KYR_FIELD_ADDRESS(Bundle, box_size.y), 10244},
        {nullptr, "box_size_z", T::kFloat, KYR_FIELD_ADDRESS(Bundle, box_size.z), 10245},
        {nullptr, "tension", T::kFloat, KYR_FIELD_ADDRESS(Bundle, tension), 10246},
        {nullptr, "continuity", T::kFloat, KYR_FIELD_ADDRESS(Bundle, continuity), 10247},
        {nullptr, "bias", T::kFloat, KYR_FIELD_ADDRESS(Bundle, bias), 10248},
        {nullptr, "curve_seed", T::kInt, KYR_FIELD_ADDRESS(Bundle, curve_seed), 10249},
        {nullptr, "samples", T::kInt, KYR_FIELD_ADDRESS(Bundle, samples), 10250},
        {nullptr, "start", T::kFloat, KYR_FIELD_ADDRESS(Bundle, start), 10251},
        {nullptr, "end", T::kFloat, KYR_FIELD_ADDRESS(Bundle, end), 10252},
        {nullptr, "line_width", T::kFloat, KYR_FIELD_ADDRESS(Bundle, line_width), 10253},
    };
    return fields;
}

KyrTCBCurveBundle::~KyrTCBCurveBundle() { KyrEffectBudget::Give(budget_bytes_); }

int32_t KyrTCBCurveBundle::MemoryUsed() const {
    size_t owned = points_.capacity() * sizeof(int32_t) + curves_.capacity() * sizeof(KyrTCBCurve);
    for (const auto& array : samples_) owned += array.capacity() * sizeof(KyrVector3f);
    // The base figure already includes sizeof(KyrEffectState), so it is subtracted from the
    // bundle's size.
    return KyrEffectState::MemoryUsed() + static_cast<int32_t>(sizeof(Bundle) - sizeof(KyrEffectState) + owned);
}

bool KyrTCBCurveBundle::UpdateEffect(float time) {
    KyrEffectState::UpdateEffect(time);
    time_ = time;
    return true;
}

// ---- Building ----

Bundle::BuildKey KyrTCBCurveBundle::CurrentBuildKey() const {
    // Floats are compared by their bits, so a NaN field equals itself and does not force a rebuild
    // every frame.
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    // start, end and line_width are left out because they do not shape the curves. samples is in,
    // since BuildCurves sizes the sample arrays and the budget share by it. A new field that
    // affects building has to be added here, or changing it would have no effect.
    return {uint32_t(curve_mode),   uint32_t(curve_count), uint32_t(key_count), bits(box_size.x),
            bits(box_size.y),       bits(box_size.z),      bits(tension),        bits(continuity),
            bits(bias),             uint32_t(curve_seed),  uint32_t(samples)};
}

int32_t KyrTCBCurveBundle::SampleLength() const { return std::clamp(samples, 0, kMaxSamples); }

KyrVector3f KyrTCBCurveBundle::Anchor(const KyrTriMesh& mesh, int64_t index) const {
    // A mesh without vertices anchors every curve on its origin.
    if (points_.empty()) return {};
    // The index wraps around the list: with 3 points, index 10 is point 1.
    const int32_t vertex = points_[size_t(index % int64_t(points_.size()))];
    // The list is built once, so a mesh that now has fewer vertices may no longer hold this one.
    if (vertex >= UsableVertexCount(mesh)) return {};
    return mesh.GetVertices()->Elements()[size_t(vertex)];
}

namespace {

// Three generator values: z, then y, then x, each across the box's size.
KyrVector3f RandomBoxPoint(const KyrVector3f& size) {
    KyrVector3f p;
    // For a size of 100, a generator value of 0 gives -50 and 32767 gives about 50. Separate
    // statements fix the order of the calls; another order would give other curves for the same
    // seed.
    p.z = float(shared_random::next()) * kBoxScale * size.z - size.z * 0.5f;
    p.y = float(shared_random::next()) * kBoxScale * size.y - size.y * 0.5f;
    p.x = float(shared_random::next()) * kBoxScale * size.x - size.x * 0.5f;
    return p;
}

}  // namespace

void KyrTCBCurveBundle::BuildCurves(const KyrTriMesh& mesh) {
    curves_.clear();
    samples_.clear();
    // The old share goes back first, so it does not count against the new request. The exchange
    // leaves 0 behind, so an early return below cannot lead to giving it back twice.
    KyrEffectBudget::Give(std::exchange(budget_bytes_, 0));
    ++build_count_;
    shared_random::seed(uint32_t(curve_seed));
    const bool known_mode = curve_mode >= kBox && curve_mode <= kOwnAnchors;
    if (curve_count < 1 || key_count < 3 || !known_mode) return;
    const int32_t count = std::min(curve_count, kMaxCurves);
    const int32_t n = std::min(key_count, kMaxKeys);
    // Four coefficients and a time for each segment, plus the samples. With 12-byte vectors, 10
    // curves of 8 keys and 50 samples come to 10 × (8 × 52 + 600) = 10160 bytes.
    const size_t bytes = size_t(count) * (size_t(n) * (4 * sizeof(KyrVector3f) + sizeof(float)) +
                                          size_t(SampleLength()) * sizeof(KyrVector3f));
    // A refusal leaves no curves. Prepare stores the build key all the same, so the next attempt
    // comes only when a building field changes.
    if (!KyrEffectBudget::Take(bytes, "KyrTCBCurveBundle")) return;
    budget_bytes_ = bytes;
    const float step = 1.0f / float(n);
    // key_count is the number of segments, so there is one key more: 8 gives 9 keys at times 0,
    // 0.125 and so on up to 1.
    std::vector<KyrTCBCurve::Key> keys(size_t(n) + 1);
    float time = 0.0f;
    for (KyrTCBCurve::Key& key : keys) {
        key.time = time;
        key.tension = tension;
        key.continuity = continuity;
        key.bias = bias;
        time += step;
    }
    curves_.resize(size_t(count));
    for (int32_t c = 0; c < count; ++c) {
        // Shared anchors give all curves the same two end points, at curve_count and curve_count +
        // 1; own anchors run curve c from point c to point c + 1. The 64-bit index keeps the + 1
        // from overflowing.
        const int64_t anchor = curve_mode == kSharedAnchors ? int64_t(curve_count) : int64_t(c);
        for (int32_t k = 0; k <= n; ++k) {
            KyrTCBCurve::Key& key = keys[size_t(k)];
            // In both anchor modes only the inner keys are random. In fan mode the box grows with
            // the key's time: the first key sits on the origin, and at time 0.5 a box of 100 spans
            // -25 to 25.
            if (curve_mode >= kSharedAnchors && k == 0)
                key.point = Anchor(mesh, anchor);
            else if (curve_mode >= kSharedAnchors && k == n)
                key.point = Anchor(mesh, anchor + 1);
            else if (curve_mode == kFan)
                key.point = RandomBoxPoint(box_size * key.time);
            else
                key.point = RandomBoxPoint(box_size);
        }
        // Make copies what it needs, so the next curve can reuse keys and overwrite the points
        // alone.
        curves_[size_t(c)].Make(keys);
    }
    // One array per curve, all equally long; SampleCurves and the morph's blend index them on that
    // basis.
    samples_.assign(size_t(count), std::vector<KyrVector3f>(size_t(SampleLength())));
}

void KyrTCBCurveBundle::SampleCurves() {
    ++sample_count_;
    for (size_t c = 0; c < curves_.size(); ++c) curves_[c].Sample(start, end, samples_[c]);
    // Kept so that Prepare can tell whether the range has changed since.
    sampled_start_ = start;
    sampled_end_ = end;
}

void KyrTCBCurveBundle::Prepare(const KyrTriMesh& mesh) {
    // The points have to exist before BuildCurves, which anchors curves on them.
    if (!points_built_) {
        const int32_t count = UsableVertexCount(mesh);
        DistinctPositions(count > 0 ? mesh.GetVertices()->Elements().data() : nullptr, count, points_);
        points_built_ = true;
    }
    const BuildKey key = CurrentBuildKey();
    // The flag forces the first build, whatever the stored key holds.
    if (!curves_built_ || key != built_key_) {
        BuildCurves(mesh);
        built_key_ = key;
        curves_built_ = true;
        SampleCurves();
    } else if (std::bit_cast<uint32_t>(start) != std::bit_cast<uint32_t>(sampled_start_) ||
               std::bit_cast<uint32_t>(end) != std::bit_cast<uint32_t>(sampled_end_)) {
        // Only the range moved, so the curves stay and animating start or end costs just the
        // sampling.
        SampleCurves();
    }
}

// ---- Drawing ----

void KyrTCBCurveBundle::BeginLines(KyrEffectDrawApi& api, const KyrTriMesh& mesh) {
    // Saves the enable flags and the line width, which EndLines restores; each BeginLines needs
    // its EndLines.
    api.PushAttrib(KyrEffectDrawApi::kEnableBit | KyrEffectDrawApi::kLineBit);
    // The material's diffuse colour stays the line colour for later draws.
    if (const auto* material = static_cast<const KyrMaterialState*>(mesh.GetState(KyrRenderState::MATERIAL)))
        line_color_ = material->diffuse;
    // With colour material on, the colour set per vertex, and with it the fading alpha, reaches
    // the material under lighting.
    api.Enable(KyrEffectDrawApi::kColorMaterial);
    api.ColorMaterial(KyrEffectDrawApi::kFrontAndBack, KyrEffectDrawApi::kAmbientAndDiffuse);
    api.LineWidth(line_width);
}

void KyrTCBCurveBundle::EndLines(KyrEffectDrawApi& api) { api.PopAttrib(); }

}  // namespace vistrada
