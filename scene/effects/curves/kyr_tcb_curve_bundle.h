// KyrTCBCurveBundle: what the curve field and the curve morph share — a
// bundle of TCB curves through randomly placed keys (optionally anchored on
// the mesh's vertices), sampled into point arrays and drawn as fading lines.
//
// The curves are built again only when a building field changes, and
// sampled again only when the sampled range changes: a frame that changes
// nothing draws from the stored samples. Sizes are bounded: at most
// kMaxCurves curves of kMaxKeys keys, kMaxSamples samples each; a negative
// sample count samples nothing.
#pragma once

#include <array>
#include <vector>

#include "scene/effects/kyr_effect_buffer.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/effects/kyr_effect_state.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/effects/curves/kyr_tcb_curve.h"

namespace vistrada {

class KyrTCBCurveBundle : public KyrEffectState {
public:
    enum CurveMode : int32_t { kBox = 0, kFan = 1, kSharedAnchors = 2, kOwnAnchors = 3 };
    static constexpr int32_t kMaxCurves = 512;
    static constexpr int32_t kMaxKeys = 1024;
    static constexpr int32_t kMaxSamples = 4096;
    static constexpr int32_t kBundleFields = 14;

    // The 14 stored fields in stream order, with their property ids.
    static KyrFieldTable BundleFields();

    ~KyrTCBCurveBundle() override;

    // ---- KyrObject operations: this level's size ----
    int32_t MemoryUsed() const override;

    // ---- KyrEffectState operations ----
    // The controllers at `time`, then keeps the time.
    bool UpdateEffect(float time) override;

    // Builds the point list (once), the curves and their samples as far as a
    // changed field needs them.
    void Prepare(const KyrTriMesh& mesh);
    int32_t CurveCount() const { return int32_t(curves_.size()); }
    const std::vector<std::vector<KyrVector3f>>& Samples() const { return samples_; }
    const KyrColorRGB& LineColor() const { return line_color_; }
    float GetTime() const { return time_; }
    // How many times the curves were built and sampled (for tests).
    int32_t BuildCount() const { return build_count_; }
    int32_t SampleCount() const { return sample_count_; }

    int32_t curve_mode = kBox;
    int32_t curve_count = 10;
    int32_t key_count = 8;
    KyrVector3f box_size{100.0f, 100.0f, 100.0f};
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    int32_t curve_seed = 0;
    int32_t samples = 50;
    float start = 0.0f;
    float end = 1.0f;
    float line_width = 1.0f;

protected:
    KyrTCBCurveBundle() = default;

    // What both draws share: on a mesh, with a graphics interface, the
    // curves prepared and the line state pushed (material colour, colour
    // material, width) around `strips`, which draws with DrawFadingStrip.
    // Succeeds whatever the target is.
    template <class Strips>
    bool DrawLines(Strips strips);
    // One line strip of `count` points, its alpha falling from 1 by one
    // sample's share a point.
    template <class PointAt>
    void DrawFadingStrip(KyrEffectDrawApi& api, size_t count, PointAt point_at) const;
    // Samples in use per curve (0 when not positive).
    int32_t SampleLength() const;

private:
    void BeginLines(KyrEffectDrawApi& api, const KyrTriMesh& mesh);
    void EndLines(KyrEffectDrawApi& api);

    using BuildKey = std::array<uint32_t, 11>;
    BuildKey CurrentBuildKey() const;
    void BuildCurves(const KyrTriMesh& mesh);
    void SampleCurves();
    // Point `index` of the point list now; the origin without points.
    KyrVector3f Anchor(const KyrTriMesh& mesh, int64_t index) const;

    std::vector<int32_t> points_;  // the first vertex at each distinct position
    bool points_built_ = false;
    std::vector<KyrTCBCurve> curves_;
    std::vector<std::vector<KyrVector3f>> samples_;
    BuildKey built_key_{};
    bool curves_built_ = false;
    float sampled_start_ = 0.0f;
    float sampled_end_ = 0.0f;
    float time_ = 0.0f;
    KyrColorRGB line_color_{1.0f, 1.0f, 1.0f};
    size_t budget_bytes_ = 0;  // taken from the effects' budget for curves and samples
    int32_t build_count_ = 0;
    int32_t sample_count_ = 0;
};

// ---- Inline bodies ----

template <class Strips>
bool KyrTCBCurveBundle::DrawLines(Strips strips) {
    const KyrTriMesh* mesh = KyrCast<KyrTriMesh>(GetTarget());
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    if (!mesh || !api) return true;
    Prepare(*mesh);
    BeginLines(*api, *mesh);
    if (SampleLength() > 1) strips(*api);
    EndLines(*api);
    return true;
}

template <class PointAt>
void KyrTCBCurveBundle::DrawFadingStrip(KyrEffectDrawApi& api, size_t count, PointAt point_at) const {
    const float fade = 1.0f / float(SampleLength());
    float alpha = 1.0f;
    api.Begin(KyrEffectDrawApi::kLineStrip);
    for (size_t i = 0; i < count; ++i) {
        const KyrVector3f p = point_at(i);
        api.Color4f(line_color_.r, line_color_.g, line_color_.b, alpha);
        api.Vertex3f(p.x, p.y, p.z);
        alpha -= fade;
    }
    api.End();
}

}  // namespace vistrada
