/*
 * Turns six optional sweeps into a numbered set of copies, each with its own transform, alpha and
 * time. The constructor registers the parameters under fixed ids, which save and load also use to
 * number their chunks. evaluate samples them at one time into sweeps_, and get_copy_count and
 * get_copy read only that snapshot, so evaluate must run first. get_copy splits the copy's index
 * into one digit per sweep, and the step helpers turn each digit into a value, an alpha loss or a
 * time shift.
 */
#include "effects/blur_gizmo.h"

#include <algorithm>
#include <cmath>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/effect.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"
#include "player/key_math.h"
#include "base/shared_random.h"

namespace vistrada {

using namespace chunk_status;

namespace {

constexpr uint32_t kParameterChunkBase = 0x2000;
constexpr float kPi = 3.14159265358979f;

// Parameter ids: 0 "Enabled"; the Time sweep's six from 1; then seven per
// sweep from 7 (Rotation) on. first_id(kSweepCount) is the parameter count.
constexpr uint32_t first_id(int sweep) { return sweep == 0 ? 1 : uint32_t(sweep) * 7; }

void add_switch(Gizmo& gizmo, uint32_t id, const char* name, const char* off, const char* on) {
    auto* parameter = new IntParameter(&gizmo, id, name, 2, 0, 0, 1, 1);
    parameter->add_label(0, off);
    parameter->add_label(1, on);
    gizmo.add_parameter(parameter);
}

// All five labels are added even when max is lower; max alone limits the choice.
void add_step_type(Gizmo& gizmo, uint32_t id, const char* name, int32_t max) {
    auto* parameter = new IntParameter(&gizmo, id, name, 2, 0, 0, max, 1);
    for (auto [value, label] : {std::pair{0, "RANDOM"}, {1, "LINEAR"}, {2, "QUADRATIC"}, {3, "KUBIC"},
                                {4, "EXPONENTIAL"}})
        parameter->add_label(value, label);
    gizmo.add_parameter(parameter);
}

void add_float(Gizmo& gizmo, uint32_t id, const char* name, float value, float min, float max, float increment,
               uint32_t style) {
    gizmo.add_parameter(new FloatParameter(&gizmo, id, name, style, {value}, {min}, {max}, increment));
}

// A sweep's seven parameters: switch, frames, two values (or one time
// step), step type, alpha step, alpha step type.
void add_sweep(Gizmo& gizmo, int sweep, const char* name, float start, float end, float increment,
               uint32_t value_style, const char* start_name, const char* end_name) {
    // evaluate reads the parameters back by these same offsets, and saved chunks are numbered by
    // id, so reordering them would break both.
    const uint32_t id = first_id(sweep);
    add_switch(gizmo, id, name, "Disabled", "Enabled");
    gizmo.add_parameter(new IntParameter(&gizmo, id + 1, "  Frames", 1, 2, 0, 0, 1));
    add_float(gizmo, id + 2, start_name, start, 0, 0, increment, value_style);
    add_float(gizmo, id + 3, end_name, end, 0, 0, increment, value_style);
    add_step_type(gizmo, id + 4, "  Step Type", 4);
    add_float(gizmo, id + 5, "  Alpha Step", 0.1f, 0, 1, 0.01f, 1);
    add_step_type(gizmo, id + 6, "  AlphaStep Type", 4);
}

// The id must belong to an existing IntParameter, as neither the lookup nor the cast is checked.
// float_at asks the same for FloatParameter.
int32_t int_at(const Gizmo& gizmo, uint32_t id, int32_t t) {
    return static_cast<IntParameter*>(const_cast<Gizmo&>(gizmo).find_parameter(id))->get_value(t);
}

float float_at(const Gizmo& gizmo, uint32_t id, int32_t t) {
    return static_cast<FloatParameter*>(const_cast<Gizmo&>(gizmo).find_parameter(id))->value_at(t)[0];
}

// q^n in 64 bits, so that large digits cannot overflow.
int64_t power(int64_t q, int n) {
    int64_t result = 1;
    for (int i = 0; i < n; ++i) result *= q;
    return result;
}

float draw_fraction() { return float(shared_random::next()) / float(shared_random::kMax); }

// A sweep's value for digit q.
float step_value(const BlurSweep& sweep, int q) {
    // The digit runs from 0 to frames - 1, so the stepped types stop short of end. For -30 to 30
    // in 2 frames, linear gives -30 and 0, quadratic -30 and -15, cubic -30 and -22.5. Exponential
    // gives -15 and 0, since its first step is already range / 4. A frame count of 0 does not get
    // here: get_copy returns before any value is computed.
    const float range = sweep.end - sweep.start;
    const int32_t f = sweep.frames;
    switch (sweep.step_type) {
    case kStepRandom: return sweep.start + range * float(shared_random::next()) / float(shared_random::kMax);
    case kStepLinear: return sweep.start + range / float(f) * float(q);
    case kStepQuadratic: return sweep.start + range / float(int32_t(uint32_t(f) * uint32_t(f))) * float(power(q, 2));
    case kStepCubic:
        return sweep.start + range / float(int32_t(uint32_t(f) * uint32_t(f) * uint32_t(f))) * float(power(q, 3));
    case kStepExponential: return sweep.start + std::ldexp(range, q - f);
    default: return sweep.start;
    }
}

// The alpha a sweep takes away for digit q; nothing for unknown types.
float alpha_decrement(const BlurSweep& sweep, int q) {
    // For an alpha step of 0.1 and digit 3 the loss is 0.3 linear, 0.9 quadratic, 2.7 cubic and
    // 0.8 exponential. Digit 0 loses nothing except with the random type, which may, and the
    // exponential type, which takes one full step.
    switch (sweep.alpha_step_type) {
    case kStepRandom: return sweep.alpha_step * draw_fraction();
    case kStepLinear: return sweep.alpha_step * float(q);
    case kStepQuadratic: return sweep.alpha_step * float(power(q, 2));
    case kStepCubic: return sweep.alpha_step * float(power(q, 3));
    case kStepExponential: return sweep.alpha_step * std::ldexp(1.0f, q);
    default: return 0.0f;
    }
}

// How far back in time the Time sweep moves copy digit q; 0 for unknown
// types.
int64_t time_offset(const BlurSweep& sweep, int q) {
    // With a step of 160 ticks and digit 3, the copy moves back 480 ticks linear, 1440 quadratic,
    // 4320 cubic and 1280 exponential. Working in 64 bits leaves room for the products; get_copy
    // clamps the final time.
    const int64_t step = sweep.time_step;
    switch (sweep.step_type) {
    case kStepRandom: return int64_t(shared_random::next()) * step / shared_random::kMax;
    case kStepLinear: return step * q;
    case kStepQuadratic: return step * power(q, 2);
    case kStepCubic: return step * power(q, 3);
    case kStepExponential: return int64_t(std::trunc(double(step) * std::ldexp(1.0, q)));
    default: return 0;
    }
}

}  // namespace

// The ids must fill 0 to 41 without a gap, because save looks up each of them and uses the result
// unchecked.
BlurGizmoC::BlurGizmoC(Effect* effect, uint32_t id) : Gizmo(effect, "", id) {
    add_switch(*this, 0, "Enabled", "False", "True");
    // The Time sweep: switch, frames, step in ticks, step type, alpha step
    // and alpha step type (whose range stops at 2).
    add_switch(*this, 1, "Time", "Disabled", "Enabled");
    add_parameter(new IntParameter(this, 2, "  Frames", 1, 2, 0, 0, 1));
    add_parameter(new IntParameter(this, 3, "  Step", 1, 160, 0, 0, 1));
    add_step_type(*this, 4, "  Step Type", 4);
    add_float(*this, 5, "  Alpha Step", 0.1f, 0, 1, 0.01f, 1);
    add_step_type(*this, 6, "  AlphaStep Type", 2);
    add_sweep(*this, kSweepRotation, "Rotation", -30, 30, 5, 0x41, "  Start Angle", "  End Angle");
    add_sweep(*this, kSweepMoveX, "Move X", -50, 50, 5, 1, "  Start Range", "  End Range");
    add_sweep(*this, kSweepMoveY, "Move Y", -50, 50, 5, 1, "  Start Range", "  End Range");
    add_sweep(*this, kSweepScaleX, "Scale X", 1, 1.2f, 0.01f, 0x21, "  Start Scale", "  End Scale");
    add_sweep(*this, kSweepScaleY, "Scale Y", 1, 1.2f, 5, 0x21, "  Start Scale", "  End Scale");
    set_name("Blur");
}

// The child has the same id but default parameter values. A parent that is not an Effect gives it
// a null effect.
DataObject* BlurGizmoC::create_child(DataObject* parent) {
    return new BlurGizmoC(dynamic_cast<Effect*>(parent), get_id());
}

uint32_t BlurGizmoC::save(ChunkWriter* writer) {
    save_info(writer, 2);
    for (uint32_t id = 0; id < first_id(kSweepCount); ++id) {
        writer->begin_chunk(kParameterChunkBase + id, 2);
        find_parameter(id)->save(writer);
        writer->end_chunk();
    }
    return kOk;
}

uint32_t BlurGizmoC::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t chunk, uint32_t version) -> uint32_t {
        // Chunks of another version or with an unknown id count as success, not as errors; a
        // parameter whose chunk is missing keeps its current value.
        if (version != 2) return kOk;
        if (chunk == kInfoChunk) return load_info(reader);
        // The range test comes first because the subtraction is unsigned and would wrap to a huge
        // id for lower chunk numbers.
        Parameter* parameter = chunk >= kParameterChunkBase ? find_parameter(chunk - kParameterChunkBase) : nullptr;
        return parameter ? parameter->load(reader) : kOk;
    });
}

void BlurGizmoC::evaluate(int32_t t) {
    enabled_ = uint8_t(int_at(*this, 0, t));
    for (int s = 0; s < kSweepCount; ++s) {
        BlurSweep& sweep = sweeps_[s];
        const uint32_t id = first_id(s);
        sweep.enabled = uint8_t(int_at(*this, id, t));
        // A count of 1 makes a disabled sweep neutral: it leaves the product unchanged and its
        // digit is 0.
        sweep.frames = sweep.enabled ? int16_t(int_at(*this, id + 1, t)) : int16_t(1);
        if (s == kSweepTime) {
            sweep.time_step = int16_t(int_at(*this, id + 2, t));
        } else {
            sweep.start = float_at(*this, id + 2, t);
            sweep.end = float_at(*this, id + 3, t);
        }
        // Time has one value where the others have two, so its last three parameters sit one id
        // earlier: 4 to 6 for Time, but 11 to 13 for Rotation.
        const uint32_t tail = s == kSweepTime ? id + 3 : id + 4;
        sweep.step_type = int_at(*this, tail, t);
        sweep.alpha_step = float_at(*this, tail + 1, t);
        sweep.alpha_step_type = int_at(*this, tail + 2, t);
    }
}

int32_t BlurGizmoC::get_copy_count() const {
    // When off, the single copy is the unchanged original, matching get_copy's early return.
    if (!enabled_) return 1;
    uint32_t product = 1;  // wraps like the 32-bit product it is
    for (const BlurSweep& sweep : sweeps_) product *= uint32_t(int32_t(sweep.frames));
    const auto count = int32_t(product);
    return count < 0 ? 0 : count;
}

bool BlurGizmoC::get_copy(int32_t index, Matrix2D& transform, float* rgba, int32_t& time) const {
    transform = Matrix2D::identity();
    // Alpha and time keep the caller's values here; only the transform has been written.
    if (!enabled_) return true;

    // Mixed-radix digits, most significant first: the Scale Y digit changes
    // fastest.
    int32_t rest = int16_t(index);
    int digits[kSweepCount] = {};
    // The divisor is the number of copies that share one digit of this sweep. With Time 2,
    // Rotation 3 and Scale Y 4 frames and the rest off, index 17 gives 17 / 12 = 1 for Time, rest
    // 5; 5 / 4 = 1 for Rotation, rest 1; and 1 for Scale Y.
    for (int s = 0; s < kSweepCount; ++s) {
        int32_t divisor = 1;
        for (int later = s + 1; later < kSweepCount; ++later)
            divisor = int32_t(uint32_t(divisor) * uint32_t(int32_t(sweeps_[later].frames)));
        if (divisor == 0) return false;  // an enabled sweep of no frames: no copies
        digits[s] = rest / divisor;
        rest = int16_t(rest % divisor);
    }

    float alpha = 1.0f;
    const BlurSweep& timed = sweeps_[kSweepTime];
    if (timed.enabled) {
        // The difference is taken in 64 bits and clamped, so a large step back stops at the lowest
        // time instead of wrapping round to a late one.
        time = int32_t(std::clamp<int64_t>(int64_t{time} - time_offset(timed, digits[kSweepTime]), INT32_MIN,
                                           INT32_MAX));
        alpha -= alpha_decrement(timed, digits[kSweepTime]);
    }
    // The value is computed before the alpha loss, here and in the sweeps below. Both may draw
    // from the shared generator, so swapping them or reordering the sweeps would change the random
    // results.
    if (const BlurSweep& rotation = sweeps_[kSweepRotation]; rotation.enabled) {
        const float degrees = step_value(rotation, digits[kSweepRotation]);
        alpha -= alpha_decrement(rotation, digits[kSweepRotation]);
        transform = Matrix2D::rotation(degrees * kPi / 180.0f);
    }
    const BlurSweep& move_x = sweeps_[kSweepMoveX];
    const BlurSweep& move_y = sweeps_[kSweepMoveY];
    float dx = 0.0f, dy = 0.0f;
    if (move_x.enabled) {
        dx = step_value(move_x, digits[kSweepMoveX]);
        alpha -= alpha_decrement(move_x, digits[kSweepMoveX]);
    }
    if (move_y.enabled) {
        dy = step_value(move_y, digits[kSweepMoveY]);
        alpha -= alpha_decrement(move_y, digits[kSweepMoveY]);
    }
    // Both moves share one translation, with 0 for a disabled axis. Matrix products depend on
    // their order, so rotation, move and scale must be multiplied in this sequence.
    if (move_x.enabled || move_y.enabled) transform = transform * Matrix2D::translation(dx, dy);
    const BlurSweep& scale_x = sweeps_[kSweepScaleX];
    const BlurSweep& scale_y = sweeps_[kSweepScaleY];
    // A disabled axis keeps scale 1; a 0 would flatten the copy.
    float sx = 1.0f, sy = 1.0f;
    if (scale_x.enabled) {
        sx = step_value(scale_x, digits[kSweepScaleX]);
        alpha -= alpha_decrement(scale_x, digits[kSweepScaleX]);
    }
    if (scale_y.enabled) {
        sy = step_value(scale_y, digits[kSweepScaleY]);
        alpha -= alpha_decrement(scale_y, digits[kSweepScaleY]);
    }
    if (scale_x.enabled || scale_y.enabled) transform = transform * Matrix2D::scaling(sx, sy);
    // The losses of all enabled sweeps add up: steps of 0.1, linear, with digits 3 and 2 leave 1 -
    // 0.3 - 0.2 = 0.5. The alpha is stored even when the copy is then left out, so callers must
    // check the result before using it.
    rgba[3] = alpha;
    return alpha > 0.0f;
}

}  // namespace vistrada
