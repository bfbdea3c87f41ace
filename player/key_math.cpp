/*
 * Works out ease factors, looped times, integer conversions and key tangents from its arguments
 * alone. EaseCurve does its divisions once in the constructor, so that evaluating a point needs
 * only comparisons, products and sums.
 */
#include "player/key_math.h"

#include <cmath>
#include <limits>

namespace vistrada::key_math {

// Each factor is rounded to single precision exactly where the curve's
// formulas round it: g / ease_out * u * u is (g / ease_out) * u * u.
EaseCurve::EaseCurve(float ease_out, float ease_in) {
    const float sum = ease_out + ease_in;
    linear_ = sum == 0.0f;
    // Eases of 1 and 1 become 0.5 and 0.5, so the two curved parts meet instead of overlapping.
    if (sum > 1.0f) {
        ease_out = ease_out / sum;
        ease_in = ease_in / sum;
    }
    ease_out_ = ease_out;
    in_start_ = 1.0f - ease_in;
    g_ = 1.0f / (2.0f - ease_out - ease_in);
    // A zero ease makes its factor infinite, but at() then never reaches the piece that uses it.
    out_factor_ = g_ / ease_out;
    in_factor_ = g_ / ease_in;
}

float ease(float u, float ease_out, float ease_in) { return EaseCurve(ease_out, ease_in).at(u); }

// For the range 10 to 30, wrap_before maps 5 to 30 + (-5 % 20) = 25, and wrap_after maps 35 to 10
// + (25 % 20) = 15.
int64_t wrap_before(int64_t t, int64_t first, int64_t last) { return last + (t - first) % (last - first); }
int64_t wrap_after(int64_t t, int64_t first, int64_t last) { return first + (t - first) % (last - first); }

int32_t truncate_to_int(double value) {
    if (std::isnan(value)) return 0;
    // The limits are tested before the cast, since casting an out-of-range value is undefined.
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t truncate_to_int(float value) { return truncate_to_int(double(value)); }

void kochanek_bartels(const KbKey& p, const KbKey& k, const KbKey& q, int64_t wrap_length, float tension,
                      float continuity, float bias, int channels, float* in_tangent, float* out_tangent) {
    int64_t tp = p.time;
    const int64_t tk = k.time;
    int64_t tq = q.time;
    if (tp >= tq) tq += wrap_length;
    if (tp >= tk) tp -= wrap_length;

    // Keys that share a time leave no interval to scale by: use the plain
    // tangents rather than divide by zero.
    float out_scale = 1.0f;
    float in_scale = 1.0f;
    if (tq != tp) {
        const float span = float(tq - tp);
        // Times 0, 10 and 40 give 1.5 for the outgoing side and 0.5 for the incoming one; even
        // spacing gives 1 for both.
        out_scale = 2.0f * float(tq - tk) / span;
        in_scale = 2.0f * float(tk - tp) / span;
    }
    const float c = std::fabs(continuity);
    // Continuity fades out the spacing correction: at 0 the scale is unchanged, at 1 or -1 it
    // becomes 1.
    out_scale = c + out_scale - c * out_scale;
    in_scale = c + in_scale - c * in_scale;

    const float t1 = 1.0f - tension;
    // With tension, continuity and bias all 0 the four weights are 0.5, so each tangent is the
    // scaled average of both differences. Tension 1 makes them all 0.
    const float in_next = t1 * (1.0f - bias) * (1.0f + continuity) / 2.0f;
    const float in_prev = t1 * (1.0f + bias) * (1.0f - continuity) / 2.0f;
    const float out_next = t1 * (1.0f - bias) * (1.0f - continuity) / 2.0f;
    const float out_prev = t1 * (1.0f + bias) * (1.0f + continuity) / 2.0f;
    for (int i = 0; i < channels; ++i) {
        const float to_next = q.values[i] - k.values[i];
        const float from_prev = k.values[i] - p.values[i];
        in_tangent[i] = in_scale * (in_next * to_next + in_prev * from_prev);
        out_tangent[i] = out_scale * (out_next * to_next + out_prev * from_prev);
    }
}

}  // namespace vistrada::key_math
