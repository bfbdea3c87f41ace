// "Blur": the extended image effect's group that multiplies its quad into
// copies. Up to six sweeps (time offset, rotation, move x, move y, scale x,
// scale y), each with its steps, range, step distribution and transparency
// fall-off; every combination of steps is one copy (a mixed-radix product).
#pragma once

#include <cstdint>

#include "player/geometry2d.h"
#include "player/gizmo.h"

namespace vistrada {

// Step distributions of a sweep's values and alpha decrements.
enum StepType : int32_t {
    kStepRandom = 0,
    kStepLinear = 1,
    kStepQuadratic = 2,
    kStepCubic = 3,  // labelled "KUBIC"
    kStepExponential = 4,
};

struct BlurSweep {
    uint8_t enabled = 0;
    int16_t frames = 1;  // read only when enabled, else 1
    int32_t step_type = kStepLinear;
    int32_t alpha_step_type = kStepLinear;
    float alpha_step = 0.0f;
    float start = 0.0f;  // Rotation, Move and Scale sweeps
    float end = 0.0f;
    int16_t time_step = 0;  // the Time sweep: ticks per step
};

enum BlurSweepIndex { kSweepTime, kSweepRotation, kSweepMoveX, kSweepMoveY, kSweepScaleX, kSweepScaleY, kSweepCount };

class BlurGizmoC : public Gizmo {
public:
    explicit BlurGizmoC(Effect* effect = nullptr, uint32_t id = 0);

    PluginObject* create() override { return new BlurGizmoC(); }
    DataObject* create_child(DataObject* parent) override;
    // Chunk 0x1000 version 2 (name, flags), then per parameter in id order a
    // chunk 0x2000 + id, version 2, with the parameter's own storage.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // Not in the slot table.
    void evaluate(int32_t time);
    // 1 when off; else the product of the sweeps' frame counts (a disabled
    // sweep counts 1), 0 when that product is negative.
    int32_t get_copy_count() const;
    // Copy i's transform, and its alpha (replacing the colour's) and time
    // (lowered by the Time sweep). False when the copy is left out (alpha
    // at or below 0). Draws random values from the shared generator for
    // enabled sweeps of the random type, in sweep order, value before
    // decrement.
    bool get_copy(int32_t index, Matrix2D& transform, float* rgba, int32_t& time) const;

    bool enabled() const { return enabled_ != 0; }
    const BlurSweep& sweep(int index) const { return sweeps_[index]; }

private:
    uint8_t enabled_ = 0;
    BlurSweep sweeps_[kSweepCount];
};

}  // namespace vistrada
