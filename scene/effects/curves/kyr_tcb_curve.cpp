/*
 * Turns keys into cubic segments once, so that evaluating a time needs only a lookup and a
 * polynomial. Make stores the key times and four coefficients a segment, Position finds the
 * segment and its local time, and Sample calls Position at even steps. times_ holds one entry more
 * than segments_, which the lookup relies on.
 */
#include "scene/effects/curves/kyr_tcb_curve.h"

#include <algorithm>

namespace vistrada {

void KyrTCBCurve::Make(std::span<const Key> keys) {
    times_.clear();
    segments_.clear();
    if (keys.size() < 2) return;
    const size_t n = keys.size() - 1;
    times_.reserve(keys.size());
    for (const Key& key : keys) times_.push_back(key.time);
    segments_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t a = i == 0 ? 0 : i - 1;
        const size_t b = std::min(i + 2, n);
        const Key& k0 = keys[i];
        const Key& k1 = keys[i + 1];
        // Two equal neighbouring times make this 0, and Position would then divide by 0, so times
        // have to increase strictly.
        const float delta = k1.time - k0.time;
        const KyrVector3f d = k1.point - k0.point;
        // Outgoing tangent at key i; at the first segment a = i, so its first
        // term vanishes and s = 2.
        const float s = 2.0f * delta / (k1.time - keys[a].time);
        const KyrVector3f out =
            (k0.point - keys[a].point) * (s * 0.5f * (1 - k0.tension) * (1 + k0.continuity) * (1 + k0.bias)) +
            d * (s * 0.5f * (1 - k0.tension) * (1 - k0.continuity) * (1 - k0.bias));
        // Incoming tangent at key i + 1; at the last segment b = i + 1.
        const float r = 2.0f * delta / (keys[b].time - k0.time);
        const KyrVector3f in =
            d * (r * 0.5f * (1 - k1.tension) * (1 - k1.continuity) * (1 + k1.bias)) +
            (keys[b].point - k1.point) * (r * 0.5f * (1 - k1.tension) * (1 + k1.continuity) * (1 - k1.bias));
        // The cubic starts at k0 with slope out and ends at k1 with slope in. Two keys with
        // tension, continuity and bias 0 give out = in = d, so the last two coefficients vanish
        // and the segment is a straight line.
        segments_.push_back({k0.point, out, d * 3.0f - out * 2.0f - in, out + in - d * 2.0f});
    }
}

KyrVector3f KyrTCBCurve::Position(float t) const {
    if (segments_.empty()) return {};
    const size_t n = segments_.size();
    size_t segment = 0;
    float offset = 0.0f;
    if (t <= times_.front()) {
        segment = 0;
    } else if (t >= times_.back()) {
        segment = n - 1;
        // The full length of the segment makes u 1, which yields the last key's point.
        offset = times_[n] - times_[n - 1];
    } else {
        // The first segment s with t < t(s + 1).
        segment = size_t(std::upper_bound(times_.begin() + 1, times_.end(), t) - times_.begin()) - 1;
        // A time equal to a key's belongs to the segment that starts there: with times 0, 0.25 and
        // 0.5, t = 0.25 gives segment 1 and offset 0.
        offset = t - times_[segment];
    }
    const float u = offset / (times_[segment + 1] - times_[segment]);
    const Segment& s = segments_[segment];
    return s.a + (s.b + (s.c + s.d * u) * u) * u;
}

void KyrTCBCurve::Sample(float start, float end, std::span<KyrVector3f> out) const {
    // Both ends are included: 5 samples from 0 to 1 lie 0.25 apart.
    const float step = out.size() > 1 ? (end - start) / float(out.size() - 1) : 0.0f;
    for (size_t i = 0; i < out.size(); ++i) out[i] = Position(start + float(i) * step);
}

}  // namespace vistrada
