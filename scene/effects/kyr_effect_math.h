// Small arithmetic the procedural effects share.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/core/kyr_math.h"

namespace vistrada {

inline constexpr float kKyrDegreesToRadians = 0.01745329252f;
// Lengths at or below this count as zero (the float epsilon).
inline constexpr float kKyrTinyLength = 1.1920929e-7f;
// 1 / 32767: a generator value as a fraction.
inline constexpr float kKyrRandomScale = 3.0518509e-05f;

// The value truncated towards zero; outside the 32-bit range (and NaN) the
// processor's "integer indefinite", the smallest integer, as the x86
// conversion gives, instead of undefined behaviour.
inline int32_t TruncateToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// v normalised, or zero when its length is at or below kKyrTinyLength.
inline KyrVector3f NormalisedOrZero(const KyrVector3f& v) {
    const float length = v.Length();
    return length <= kKyrTinyLength ? KyrVector3f{} : v * (1.0f / length);
}

// The cosine and sine of half an angle in degrees: a turn's quaternion parts.
struct KyrHalfTurn {
    float c;
    float s;
    explicit KyrHalfTurn(float degrees)
        : c(std::cos(degrees * kKyrDegreesToRadians * 0.5f)), s(std::sin(degrees * kKyrDegreesToRadians * 0.5f)) {}
};

// v turned about the axis (right-handed) through the quaternion (cos θ/2,
// sin θ/2 · axis).
inline KyrVector3f RotatedAbout(const KyrVector3f& v, const KyrVector3f& axis, const KyrHalfTurn& turn) {
    return KyrMatrix3::Rotation({turn.c, turn.s * axis.x, turn.s * axis.y, turn.s * axis.z}) * v;
}
inline KyrVector3f RotatedAbout(const KyrVector3f& v, const KyrVector3f& axis, float degrees) {
    return RotatedAbout(v, axis, KyrHalfTurn(degrees));
}

}  // namespace vistrada
