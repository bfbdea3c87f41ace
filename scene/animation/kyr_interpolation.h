// The interpolation every controller shares: bracketing a time in a key
// time array (incrementally, from the index of the previous call), slerp
// without a sign flip, and the rotation-matrix round trip of quaternions.
#pragma once

#include <cstdint>

#include "scene/core/kyr_math.h"

namespace vistrada {

// The keys around a time: lower and upper index and the fraction between.
struct KyrKeyBracket {
    int32_t lower = 0;
    int32_t upper = 0;
    float fraction = 0.0f;
};

// Brackets t in `quantity` (> 0) ascending times, starting from
// `last_index` and leaving it where the search stopped: on the lower key
// after a forward search, on the upper key after a backward one. Times that
// are not ascending or not numbers still give indices inside the array.
KyrKeyBracket LocateKey(float t, const float* times, int32_t quantity, int32_t& last_index);

// (sin((1 - u)·a)·p + sin(u·a)·q) / sin(a), a = acos(p·q), without turning q
// towards the shorter arc and without normalising; p when a is tiny.
KyrQuaternion Slerp(float u, const KyrQuaternion& p, const KyrQuaternion& q);

// The quaternion of a rotation matrix (trace-based; the largest diagonal
// element picks the first component when the trace is not positive).
KyrQuaternion QuaternionFromRotation(const KyrMatrix3& m);

// The rotation by `angle` radians about the direction of `axis` (its length
// does not matter); the identity for a zero axis.
KyrMatrix3 AxisAngleRotation(const KyrVector3f& axis, float angle);

}  // namespace vistrada
