// KyrEffectMetaballs: the iso-surface of the field of up to eight spherical
// sources, sampled on a regular grid centred on the spatial's origin and
// polygonised with marching cubes.
//
// The grid is allocated for the maximum resolution and rebuilt only when
// the resolution changes, so animating the resolution below the maximum
// never reallocates; the triangle buffer grows to the largest surface seen
// and is reused. A maximum resolution above kMaxResolution allocates as
// kMaxResolution.
#pragma once

#include <array>
#include <vector>

#include "scene/effects/kyr_effect_buffer.h"
#include "scene/effects/kyr_effect_state.h"
#include "scene/effects/surfaces/kyr_marching_cubes.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrEffectMetaballs);

class KyrEffectMetaballs : public KyrEffectState {
public:
    static constexpr int32_t kBalls = 8;
    static constexpr int32_t kWordsPerBall = 7;
    static constexpr int32_t kMaxResolution = 128;
    // Floats per surface vertex: normal, position.
    static constexpr int32_t kFloatsPerVertex = 6;

    // One source; only an enabled value of exactly 1 makes it count.
    struct Metaball {
        int32_t enabled = 0;
        float radius = 0.0f;
        float spare[2] = {0.0f, 0.0f};  // stored and published, not used
        KyrVector3f center;
    };

    KyrEffectMetaballs();

    static const KyrTypeRecord& ClassType() { return kKyrEffectMetaballsType; }
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEffectMetaballsType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrEffectState operations ----
    int32_t GetEffectType() const override { return 3; }
    // The controllers at (time + time shift) × time scale; keeps the grid
    // allocated and built for the resolution.
    bool UpdateEffect(float time) override;
    // False while there is no valid grid.
    bool DrawEffect() override;

    // The field at every grid point, then the surface; returns the number
    // of floats of Surface() in use (6 per vertex).
    int32_t Generate();
    void EvaluateField();
    int32_t Polygonise();
    const std::vector<float>& Surface() const { return surface_.Elements(); }
    const std::vector<KyrFieldPoint>& GridPoints() const { return points_.Elements(); }
    bool IsGridValid() const { return grid_valid_; }
    // The resolution the grid was built for (within kMaxResolution).
    const std::array<int32_t, 3>& BuiltResolution() const { return built_resolution_; }

    KyrVector3f size{100.0f, 100.0f, 100.0f};
    std::array<int32_t, 3> max_resolution{64, 64, 64};
    bool show_points = false;
    std::array<int32_t, 3> resolution{64, 64, 64};
    float iso_level = 1.0f;
    float time_shift = 0.0f;
    float time_scale = 1.0f;
    Metaball balls[kBalls];

private:
    void KeepGrid();
    void BuildGrid();
    // The resolution within the allocation.
    std::array<int32_t, 3> EffectiveResolution() const;
    size_t BuiltPointCount() const;

    KyrEffectBuffer<KyrFieldPoint> points_;
    KyrEffectBuffer<float> surface_;
    KyrEffectBuffer<float> point_positions_;
    KyrVector3f allocated_size_;
    std::array<int32_t, 3> allocated_resolution_{0, 0, 0};
    std::array<int32_t, 3> built_resolution_{0, 0, 0};
    bool allocated_ = false;
    bool grid_valid_ = false;
};

}  // namespace vistrada
