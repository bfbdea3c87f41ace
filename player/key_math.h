// The arithmetic of animated parameters, free of any object: easing, time
// wrapping, Hermite interpolation and Kochanek-Bartels tangents. Everything
// is single precision, each product rounded as it is formed, so that
// animations evaluate exactly as they did when they were authored.
#pragma once

#include <cstdint>

namespace vistrada::key_math {

// Ease curve from u in [0, 1] to s in [0, 1]: quadratic ease-out of the
// segment's first key and ease-in of its second, linear in between.
float ease(float u, float ease_out, float ease_in);

// The ease curve of one segment with its factors worked out once, for
// evaluating it at many u; `at` gives exactly what `ease` gives.
class EaseCurve {
public:
    EaseCurve() = default;
    EaseCurve(float ease_out, float ease_in);

    float at(float u) const {
        if (linear_ || u == 0.0f || u == 1.0f) return u;  // most keys have no ease: test that first
        if (u < ease_out_) return out_factor_ * u * u;
        if (u < in_start_) return g_ * (2.0f * u - ease_out_);
        const float v = 1.0f - u;
        return 1.0f - in_factor_ * v * v;
    }

private:
    bool linear_ = true;     // no ease at either end
    float ease_out_ = 0.0f;  // normalised so that the eases sum to at most 1
    float in_start_ = 1.0f;  // 1 - the normalised ease in
    float g_ = 1.0f;         // slope of the linear middle part
    float out_factor_ = 0.0f;  // g / ease out
    float in_factor_ = 0.0f;   // g / ease in
};

// Loop modes of a controller before its first and after its last key.
enum LoopMode : uint8_t {
    kHoldEnds = 1,   // keep the first (last) key's value
    kRepeat = 2,     // the key range repeats
    kLoop = 3,       // repeats, and the end tangents wrap around too
};
inline bool wraps(uint8_t mode) { return mode == kRepeat || mode == kLoop; }

// Maps t into the key range [first, last] the way the loop modes do,
// with a remainder that has the sign of the dividend. Requires last > first.
int64_t wrap_before(int64_t t, int64_t first, int64_t last);
int64_t wrap_after(int64_t t, int64_t first, int64_t last);

// Hermite interpolation with the basis h1..h4.
inline float hermite(float s, float p0, float p1, float out_tangent, float in_tangent) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h2 = -2.0f * s3 + 3.0f * s2;
    const float h3 = s3 - 2.0f * s2 + s;
    const float h4 = s3 - s2;
    return h1 * p0 + h2 * p1 + h3 * out_tangent + h4 * in_tangent;
}

inline float lerp(float s, float a, float b) { return a + s * (b - a); }

// Converts to an integer by truncating towards zero, saturating at the
// 32-bit range; NaN becomes 0.
int32_t truncate_to_int(float value);
int32_t truncate_to_int(double value);

// One key's part in a Kochanek-Bartels tangent computation.
struct KbKey {
    int64_t time;
    const float* values;
};

// Tangents of key k between p and q for `channels` channels, with k's
// tension, continuity and bias. `wrap_length` (last - first key time) is
// used when the neighbours wrap around the ends of a looping controller.
void kochanek_bartels(const KbKey& p, const KbKey& k, const KbKey& q, int64_t wrap_length, float tension,
                      float continuity, float bias, int channels, float* in_tangent, float* out_tangent);

}  // namespace vistrada::key_math
