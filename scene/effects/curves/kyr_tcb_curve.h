// KyrTCBCurve: a Kochanek-Bartels (tension, continuity, bias) curve through
// keys at increasing times, one cubic per segment in the segment's
// normalised time, its coefficients prepared when the curve is made.
#pragma once

#include <span>
#include <vector>

#include "scene/core/kyr_math.h"

namespace vistrada {

class KyrTCBCurve {
public:
    struct Key {
        float time = 0.0f;
        KyrVector3f point;
        float tension = 0.0f;
        float continuity = 0.0f;
        float bias = 0.0f;
    };

    // The curve through the keys (at least 2; times increasing). Fewer keys
    // make an empty curve, whose positions are zero.
    void Make(std::span<const Key> keys);
    // The point at time t; before the first key the first, after the last
    // key the last.
    KyrVector3f Position(float t) const;
    // out[i] = Position (start + i × step), step = (end − start) / (count −
    // 1) computed once as a float (0 for a single sample).
    void Sample(float start, float end, std::span<KyrVector3f> out) const;

    int32_t SegmentCount() const { return int32_t(segments_.size()); }

private:
    struct Segment {
        KyrVector3f a, b, c, d;
    };
    std::vector<float> times_;
    std::vector<Segment> segments_;
};

}  // namespace vistrada
