// The value keys of a controller laid out for evaluation: key times in one
// array to search, and per segment (the span between two neighbouring keys)
// its shape, ease factors, end values and tangents, worked out when the keys
// change. Evaluating reads no key object, allocates nothing and searches
// without data-dependent branches; a hint remembers the last segment, since
// a player asks for times in order.
//
// Every value is computed with the same single-precision operations, in the
// same order, as evaluating the keys themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/key_math.h"

namespace vistrada {

class Key;

class SegmentTable {
public:
    // Takes the keys in their order (value keys of `channels` channels).
    void build(const std::vector<Key*>& keys, int channels);

    // The controller's value at a tick with its loop modes.
    void value_at(float* values, int32_t time, uint8_t before_mode, uint8_t after_mode) const {
        // Most ticks a player asks for lie between the first and last key.
        if (key_count_ >= 2 && time > times_[0] && time < times_[key_count_ - 1]) return interpolate(values, time);
        value_outside(values, time, before_mode, after_mode);
    }

private:
    // The search ends by counting the keys at or before t among this many
    // from where the halving stopped; the key times are followed by as many
    // times that no tick reaches, so that the count may read past the last.
    static constexpr size_t kBlock = 8;

    enum class Shape : uint8_t { kHold, kLinear, kHermite };
    struct Segment {
        float span;  // ticks from its first key to its second
        Shape shape;
        key_math::EaseCurve ease;
    };

    // No keys, one key, or t at or outside the end keys: held or wrapped.
    void value_outside(float* values, int32_t time, uint8_t before_mode, uint8_t after_mode) const;
    // t strictly between the first and last key times.
    void interpolate(float* values, int64_t t) const;
    // The index of the first key after t, from key 1 on.
    size_t segment_end(int64_t t) const;
    size_t segment_end_unsorted(int64_t t) const;
    void copy_values(const float* from, float* values) const;
    // [first values][second values][first's out-tangents][second's in-tangents]
    const float* points(size_t segment) const { return &points_[segment * 4 * size_t(channels_)]; }

    int channels_ = 0;
    bool sorted_ = true;
    size_t key_count_ = 0;
    std::vector<int32_t> times_;  // the key times, then kBlock times past every tick
    std::vector<Segment> segments_;  // segment i runs from key i to key i + 1
    std::vector<float> points_;
    float first_values_[4] = {};
    float last_values_[4] = {};
    mutable size_t hint_ = 1;  // segment end found last
};

// ---- The evaluation's hot path, inline ----------------------------------------------

// Keys in time order: the number of keys from key 1 on at or before t, plus
// one. Nothing branches on the key times: random times cannot be predicted.
// Each halving is a select, and once the first key after t is known to lie
// within a block, the keys of the block at or before t are counted, which
// the compiler does a vector at a time.
inline size_t SegmentTable::segment_end(int64_t t) const {
    const int32_t* base = times_.data() + 1;
    size_t count = key_count_ - 1;
    while (count > kBlock) {
        const size_t half = count / 2;
        base = base[half] <= t ? base + half : base;
        count -= half;
    }
    const auto tick = int32_t(t);  // between two key times
    uint32_t at_or_before = 0;
    for (size_t i = 0; i < kBlock; ++i) at_or_before += uint32_t(base[i] <= tick);
    return size_t(base - times_.data()) + at_or_before;
}

inline void SegmentTable::interpolate(float* values, int64_t t) const {
    size_t end = hint_;
    if (!sorted_) {
        end = segment_end_unsorted(t);
    } else if (key_count_ <= kBlock + 1) {
        end = segment_end(t);  // one block: counted as fast as the hint is checked
    } else {
        // With keys in order, t inside the hinted segment is where the search
        // would end too. One comparison tests both ends (t before the segment
        // wraps to a large distance): either end alone is unpredictable at
        // random times, a branch on both rarely mispredicts.
        const int64_t start = times_[end - 1];
        if (uint64_t(t - start) >= uint64_t(int64_t{times_[end]} - start)) {
            end = segment_end(t);
            hint_ = end;
        }
    }
    const Segment& segment = segments_[end - 1];
    const float* p = points(end - 1);
    const int c = channels_;
    if (segment.shape == Shape::kHold) {
        for (int i = 0; i < c; ++i) values[i] = p[i];
        return;
    }
    const float u = float(t - times_[end - 1]) / segment.span;
    const float s = segment.ease.at(u);
    if (segment.shape == Shape::kLinear) {
        for (int i = 0; i < c; ++i) values[i] = key_math::lerp(s, p[i], p[c + i]);
    } else {
        for (int i = 0; i < c; ++i) values[i] = key_math::hermite(s, p[i], p[c + i], p[2 * c + i], p[3 * c + i]);
    }
}

}  // namespace vistrada
