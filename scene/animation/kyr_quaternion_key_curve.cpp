/*
 * Holds timed rotation keys and evaluates them by slerp or by a spherical spline with easing and
 * spins. Keys are added or loaded first; SortAndPrepare then orders them and derives the inner
 * points from neighbouring keys, and evaluation relies on both. Evaluate brings the time into the
 * key range, finds the enclosing segment and blends its two keys. Only the input fields are
 * stored, so the derived ones are computed again after loading.
 */
#include "scene/animation/kyr_quaternion_key_curve.h"

#include <algorithm>
#include <cmath>

#include "scene/animation/kyr_interpolation.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTiny = 1.1920929e-7f;

KyrQuaternion operator*(const KyrQuaternion& a, const KyrQuaternion& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

KyrQuaternion Scaled(const KyrQuaternion& q, float s) { return {q.w * s, q.x * s, q.y * s, q.z * s}; }

KyrQuaternion Sum(const KyrQuaternion& a, const KyrQuaternion& b) {
    return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}

float Dot(const KyrQuaternion& a, const KyrQuaternion& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

// The arc cosine of a cosine that rounding may have pushed past ±1.
float ClampedAngle(float c) { return c <= -1.0f ? kPi : c >= 1.0f ? 0.0f : std::acos(c); }

// log (cos θ, v sin θ) = (0, θ v).
KyrQuaternion Log(const KyrQuaternion& q) {
    const float theta = ClampedAngle(q.w);
    const float s = std::sin(theta);
    // As the angle goes to 0, theta / sin(theta) goes to 1, so the vector part passes unchanged
    // and a division by 0 is avoided.
    if (std::fabs(s) < kTiny) return {0.0f, q.x, q.y, q.z};
    const float f = theta / s;
    return {0.0f, q.x * f, q.y * f, q.z * f};
}

// exp (0, v) = (cos |v|, v sin |v| / |v|).
KyrQuaternion Exp(const KyrQuaternion& q) {
    const float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const float s = std::sin(theta);
    // The same limit as in Log: a zero vector gives the identity (1, 0, 0, 0) instead of 0 / 0.
    if (std::fabs(s) < kTiny) return {std::cos(theta), q.x, q.y, q.z};
    const float f = s / theta;
    return {std::cos(theta), q.x * f, q.y * f, q.z * f};
}

// The neighbour turned to the key's side of the sphere.
KyrQuaternion Facing(const KyrQuaternion& neighbour, const KyrQuaternion& q) {
    // q and -q are the same rotation; picking the sign with a positive dot product makes the
    // tangent follow the shorter way round.
    return Dot(neighbour, q) < 0.0f ? Scaled(neighbour, -1.0f) : neighbour;
}

KyrQuaternion AxisTangent(const KyrVector3f& axis) { return {0.0f, axis.x, axis.y, axis.z}; }

// Slerp from p to q with s extra half turns spread over the segment.
KyrQuaternion SlerpSpins(float e, const KyrQuaternion& p, const KyrQuaternion& q, int32_t spins) {
    const float angle = ClampedAngle(Dot(p, q));
    // Equal ends would divide by sin(0) below, so the start is returned and spins have no effect
    // on such a segment.
    if (std::fabs(angle) < kTiny) return p;
    // With one spin, e = 1 gives a = sin(-pi) = 0 and b = sin(angle + pi) = -sin(angle), hence -q,
    // which is the same rotation as q.
    const float phase = e * float(spins) * kPi;
    const float a = std::sin((1.0f - e) * angle - phase);
    const float b = std::sin(e * angle + phase);
    return Scaled(Sum(Scaled(p, a), Scaled(q, b)), 1.0f / std::sin(angle));
}

bool Repeats(uint8_t ort) { return ort == 2 || ort == 3; }

}  // namespace

float EaseSegment(float u, float a, float b) {
    if (u == 0.0f || u == 1.0f) return u;
    const float sum = a + b;
    if (sum == 0.0f) return u;
    // Lengths of 0.9 and 0.6 sum to 1.5 and become 0.6 and 0.4, so the two ramps meet without
    // overlapping.
    if (sum > 1.0f) {
        a /= sum;
        b /= sum;
    }
    // k is the speed of the steady middle part, chosen so that the whole curve runs from 0 to 1.
    // With a = b = 0.25, k is 2/3: u = 0.25 gives 1/6 from either formula, and u = 0.5 gives 0.5.
    // A zero length never reaches the branch that divides by it.
    const float k = 1.0f / (2.0f - a - b);
    if (u < a) return k / a * u * u;
    if (u < 1.0f - b) return k * (2.0f * u - a);
    const float rest = 1.0f - u;
    return 1.0f - k / b * rest * rest;
}

// ---- Preparing -------------------------------------------------------------

void KyrQuaternionKeyCurve::SortAndPrepare() {
    // The stable sort keeps keys of equal time in the order they were added.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.ticks < b.ticks; });
    for (Key& key : keys_) {
        const KyrQuaternion& q = key.value;
        // The scalar part is the cosine of half the rotation angle: w = 0.7071 gives about 90
        // degrees.
        key.angle = 2.0f * ClampedAngle(q.w);
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
        key.axis = length > 0.0f && std::isfinite(length) ? KyrVector3f{q.x / length, q.y / length, q.z / length}
                                                         : KyrVector3f{1.0f, 0.0f, 0.0f};
        // Written as a negation so that a NaN length also clears the angle.
        if (!(length > 0.0f)) key.angle = 0.0f;
    }
    const size_t n = keys_.size();
    if (n < 2) return;
    for (size_t i = 1; i + 1 < n; ++i) PrepareInnerPoints(i, &keys_[i - 1], &keys_[i + 1]);
    // End keys have one neighbour unless the range wraps with kind 3. With two keys the other key
    // is already the neighbour, so wrapping needs at least three.
    PrepareInnerPoints(0, ort_before_ == 3 && n >= 3 ? &keys_[n - 1] : nullptr, &keys_[1]);
    PrepareInnerPoints(n - 1, &keys_[n - 2], ort_after_ == 3 && n >= 3 ? &keys_[0] : nullptr);
}

void KyrQuaternionKeyCurve::PrepareInnerPoints(size_t index, const Key* previous, const Key* next) {
    Key& key = keys_[index];
    const KyrQuaternion& q = key.value;
    KyrQuaternion in_tangent, out_tangent;
    if (previous)
        in_tangent = key.spins != 0 ? AxisTangent(key.axis) : Log(Facing(previous->value, q).Inverse() * q);
    if (next) out_tangent = next->spins != 0 ? AxisTangent(next->axis) : Log(q.Inverse() * Facing(next->value, q));
    // An end key copies its one tangent to the other side; with default parameters the two then
    // cancel and both inner points equal the key.
    if (!previous) in_tangent = out_tangent;
    if (!next) out_tangent = in_tangent;

    float fi = 1.0f, fo = 1.0f;
    if (previous && next && next->ticks != previous->ticks) {
        // These factors correct for uneven key spacing. Times 0, 100 and 400 with continuity 0
        // give fi = 0.5 and fo = 1.5; a continuity of 1 or -1 switches the correction off. Doubles
        // keep the tick differences from overflowing.
        const float k = 2.0f / float(double(next->ticks) - double(previous->ticks));
        const float c = std::fabs(key.continuity);
        fi = c + (1.0f - c) * float(double(key.ticks) - double(previous->ticks)) * k;
        fo = c + (1.0f - c) * float(double(next->ticks) - double(key.ticks)) * k;
    }
    const float tension = 1.0f - key.tension;
    const float continuity = key.continuity, bias = key.bias;
    // With tension, continuity and bias 0 and even spacing, a and d both reduce to (in_tangent -
    // out_tangent) / 4, the usual squad inner point.
    const KyrQuaternion a =
        Scaled(Sum(Scaled(in_tangent, fo * tension * (1.0f + continuity) * (1.0f + bias) / 2.0f),
                   Scaled(out_tangent, fo * tension * (1.0f - continuity) * (1.0f - bias) / 2.0f - 1.0f)),
               0.5f);
    const KyrQuaternion d =
        Scaled(Sum(Scaled(in_tangent, 1.0f - fi * tension * (1.0f - continuity) * (1.0f + bias) / 2.0f),
                   Scaled(out_tangent, -fi * tension * (1.0f + continuity) * (1.0f - bias) / 2.0f)),
               0.5f);
    key.outgoing = q * Exp(a);
    key.incoming = q * Exp(d);
}

// ---- Evaluation ------------------------------------------------------------

bool KyrQuaternionKeyCurve::Evaluate(int32_t ticks, KyrQuaternion& out) const {
    if (keys_.empty()) return false;
    const Key& first = keys_.front();
    const Key& last = keys_.back();
    if (keys_.size() == 1) {
        out = first.value;
        return true;
    }
    // 64-bit times keep the differences of extreme 32-bit ticks from overflowing.
    int64_t t = ticks;
    const int64_t t0 = first.ticks, t1 = last.ticks, range = t1 - t0;
    // The remainder of a negative number is negative or 0, so it is added to the end: with keys
    // from 0 to 100, -30 becomes 70.
    if (t < t0 && Repeats(ort_before_) && range > 0) t = t1 + (t - t0) % range;
    // In the same range 250 becomes 50, and 100 itself becomes 0, so a repeating curve shows its
    // first key there.
    if (t >= t1 && Repeats(ort_after_) && range > 0) t = t0 + (t - t0) % range;
    if (t <= t0) {
        out = first.value;
        return true;
    }
    if (t >= t1) {
        out = last.value;
        return true;
    }
    // The time now lies strictly between the first and last key, so the search finds a key that
    // has a predecessor, and the segment has a length above 0 even when other keys share a time.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                       [](int64_t time, const Key& key) { return time < key.ticks; });
    const Key& n = *next;
    const Key& p = *(next - 1);
    const float u = float(double(t - p.ticks) / double(int64_t(n.ticks) - p.ticks));
    if (flag_code_ == 2) {
        out = Slerp(u, p.value, n.value);
        return true;
    }
    const float e = EaseSegment(u, p.ease_out, n.ease_in);
    // The blend weight is 0 at both ends, so the curve passes through its keys, and peaks at 0.5
    // in the middle, where the inner points pull most.
    out = Slerp(2.0f * e * (1.0f - e), SlerpSpins(e, p.value, n.value, n.spins),
                SlerpSpins(e, p.outgoing, n.incoming, n.spins));
    return true;
}

// ---- Stream ----------------------------------------------------------------

void KyrQuaternionKeyCurve::Load(KyrStream& stream) {
    flag_code_ = stream.ReadByte();
    ort_before_ = stream.ReadByte();
    ort_after_ = stream.ReadByte();
    // The 44 bytes per key are 16 for the rotation, 4 for the time, 20 for the five floats and 4
    // for the spins.
    const int32_t count = stream.ReadCount(kStoredKeyBytes);
    keys_.assign(size_t(count), Key{});
    for (Key& key : keys_) {
        key.value = stream.ReadQuaternion();
        key.ticks = stream.ReadInt();
        key.ease_in = stream.ReadFloat();
        key.ease_out = stream.ReadFloat();
        key.tension = stream.ReadFloat();
        key.continuity = stream.ReadFloat();
        key.bias = stream.ReadFloat();
        key.spins = stream.ReadInt();
    }
    SortAndPrepare();
}

void KyrQuaternionKeyCurve::Save(KyrStream& stream) const {
    stream.WriteByte(flag_code_);
    stream.WriteByte(ort_before_);
    stream.WriteByte(ort_after_);
    stream.WriteInt(GetKeyCount());
    for (const Key& key : keys_) {
        stream.WriteQuaternion(key.value);
        stream.WriteInt(key.ticks);
        stream.WriteFloat(key.ease_in);
        stream.WriteFloat(key.ease_out);
        stream.WriteFloat(key.tension);
        stream.WriteFloat(key.continuity);
        stream.WriteFloat(key.bias);
        stream.WriteInt(key.spins);
    }
}

}  // namespace vistrada
