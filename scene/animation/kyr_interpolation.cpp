/*
 * Finds the pair of keys around a time and supplies the rotation arithmetic that goes with key
 * interpolation. The functions keep no state of their own: the caller owns the index that
 * LocateKey starts from and updates, which keeps searches short while time moves in small steps.
 */
#include "scene/animation/kyr_interpolation.h"

#include <algorithm>
#include <cmath>

namespace vistrada {

KyrKeyBracket LocateKey(float t, const float* times, int32_t quantity, int32_t& last_index) {
    KyrKeyBracket key;
    const int32_t last = quantity - 1;
    // Times at or before the first key, like those at or after the last, give a single key with
    // fraction 0.
    if (t <= times[0]) {
        last_index = 0;
        return key;
    }
    if (t >= times[last]) {
        last_index = last;
        key.lower = key.upper = last;
        return key;
    }
    // The caller's index may come from a longer array, so it is brought into range before use.
    int32_t i = std::clamp(last_index, 0, last);
    // For times 0, 10, 20, 30 and t = 15, a search from index 0 stops at 1 and one from index 3
    // stops at 2; both give the pair 1, 2 and fraction 0.5.
    if (t > times[i]) {
        // Bounded: t is below the last time.
        while (i + 1 < last && t >= times[i + 1]) ++i;
        key.lower = i;
        key.upper = i + 1;
    } else if (t < times[i]) {
        // Bounded: t is above the first time.
        while (i - 1 > 0 && t <= times[i - 1]) --i;
        key.upper = i;
        key.lower = std::max(i - 1, 0);
    } else {
        // On a key, or a time that compares with nothing (not a number).
        last_index = i;
        key.lower = key.upper = i;
        return key;
    }
    last_index = i;
    // Two keys at the same time make the span 0; the quotient is then not finite and the fraction
    // becomes 0.
    const float span = times[key.upper] - times[key.lower];
    const float u = (t - times[key.lower]) / span;
    // Keys out of order could give fractions outside the pair.
    key.fraction = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 0.0f;
    return key;
}

KyrQuaternion Slerp(float u, const KyrQuaternion& p, const KyrQuaternion& q) {
    const float c = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    // Rounding can push the dot product of unit quaternions just past 1 or -1, where acos is
    // undefined.
    const float angle = c <= -1.0f ? 3.14159265358979f : c >= 1.0f ? 0.0f : std::acos(c);
    if (std::fabs(angle) < 1.1920929e-7f) return p;
    const float s = std::sin(angle);
    const float a = std::sin((1.0f - u) * angle);
    const float b = std::sin(u * angle);
    return {(a * p.w + b * q.w) / s, (a * p.x + b * q.x) / s, (a * p.y + b * q.y) / s, (a * p.z + b * q.z) / s};
}

KyrQuaternion QuaternionFromRotation(const KyrMatrix3& m) {
    KyrQuaternion q;
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    // The trace equals 4w² - 1, so a positive one keeps w above 0.5 and the divisor above 2. The
    // identity has trace 3, root 2 and w = 1.
    if (trace > 0.0f) {
        const float root = std::sqrt(trace + 1.0f);
        q.w = 0.5f * root;
        const float four_w = 4.0f * q.w;
        q.x = (m.m[2][1] - m.m[1][2]) / four_w;
        q.y = (m.m[0][2] - m.m[2][0]) / four_w;
        q.z = (m.m[1][0] - m.m[0][1]) / four_w;
        return q;
    }
    // The largest diagonal element first, then its cyclic successors.
    static constexpr int kNext[3] = {1, 2, 0};
    int i = 0;
    if (m.m[1][1] > m.m[0][0]) i = 1;
    if (m.m[2][2] > m.m[i][i]) i = 2;
    const int j = kNext[i];
    const int k = kNext[j];
    // A half turn about x has the diagonal 1, -1, -1: i is 0, root is 2, x is 1 and w is 0.
    const float root = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
    float* xyz[3] = {&q.x, &q.y, &q.z};
    *xyz[i] = 0.5f * root;
    const float f = root != 0.0f ? 0.5f / root : 0.0f;
    q.w = (m.m[k][j] - m.m[j][k]) * f;
    *xyz[j] = (m.m[j][i] + m.m[i][j]) * f;
    *xyz[k] = (m.m[k][i] + m.m[i][k]) * f;
    return q;
}

KyrMatrix3 AxisAngleRotation(const KyrVector3f& axis, float angle) {
    const float length = axis.Length();
    KyrMatrix3 r;
    // The negated test also catches a length that is not a number.
    if (!(length > 0.0f)) return r;
    // The formula below holds for unit axes only.
    const KyrVector3f u = axis * (1.0f / length);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    r.m[0][0] = t * u.x * u.x + c;
    r.m[0][1] = t * u.x * u.y - s * u.z;
    r.m[0][2] = t * u.x * u.z + s * u.y;
    r.m[1][0] = t * u.x * u.y + s * u.z;
    r.m[1][1] = t * u.y * u.y + c;
    r.m[1][2] = t * u.y * u.z - s * u.x;
    r.m[2][0] = t * u.x * u.z - s * u.y;
    r.m[2][1] = t * u.y * u.z + s * u.x;
    r.m[2][2] = t * u.z * u.z + c;
    return r;
}

}  // namespace vistrada
