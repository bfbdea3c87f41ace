/*
 * Flattens a list of animation keys into plain arrays, so that values can be computed without
 * going back to the keys. build copies the times and end values and, for each pair of neighbouring
 * keys, a shape, an ease curve and four sets of points; it must run again after a key changes.
 * value_outside holds the end value or wraps the time back into range, as the mode asks, before it
 * calls interpolate.
 */
#include "player/segment_table.h"

#include <algorithm>
#include <cstdint>

#include "player/value_key.h"

namespace vistrada {

namespace km = key_math;

void SegmentTable::build(const std::vector<Key*>& keys, int channels) {
    channels_ = std::clamp(channels, 0, ValueKey::kMaxChannels);
    times_.clear();
    segments_.clear();
    points_.clear();
    hint_ = 1;
    for (const Key* key : keys) times_.push_back(key->get_time());
    key_count_ = times_.size();
    sorted_ = std::is_sorted(times_.begin(), times_.end());
    // The padding goes in after the count and the order check, so key_count_, not times_.size(),
    // is the number of keys.
    times_.insert(times_.end(), kBlock, INT32_MAX);
    if (keys.empty()) return;

    const auto* front = static_cast<const ValueKey*>(keys.front());
    const auto* back = static_cast<const ValueKey*>(keys.back());
    std::copy(front->values, front->values + channels_, first_values_);
    std::copy(back->values, back->values + channels_, last_values_);
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const auto* a = static_cast<const ValueKey*>(keys[i]);
        const auto* b = static_cast<const ValueKey*>(keys[i + 1]);
        // A hold flag on the first key wins; linear needs the first key linear and the second
        // linear or hold; anything else stays Hermite.
        Shape shape = Shape::kHermite;
        if (a->get_flags() & key_flags::kHold) {
            shape = Shape::kHold;
        } else if ((a->get_flags() & key_flags::kLinear) &&
                   (b->get_flags() & (key_flags::kLinear | key_flags::kHold))) {
            shape = Shape::kLinear;
        }
        segments_.push_back({float(int64_t{b->get_time()} - a->get_time()), shape,
                             km::EaseCurve(a->ease_out, b->ease_in)});
        // Each segment adds 4 * channels_ floats in this order, so with 2 channels segment 3,
        // counted from 0, starts at 24.
        for (const float* from : {a->values, b->values, a->out_tangents, b->in_tangents})
            points_.insert(points_.end(), from, from + channels_);
    }
}

// Keys out of order (a key moved and not sorted again) find the key a binary
// search over them happens to find.
size_t SegmentTable::segment_end_unsorted(int64_t t) const {
    const auto keys_end = times_.begin() + std::ptrdiff_t(key_count_);
    // Starting at the second key makes the result at least 1, so there is a key before it to start
    // the segment. This needs at least one key.
    return size_t(std::upper_bound(times_.begin() + 1, keys_end, t) - times_.begin());
}

void SegmentTable::copy_values(const float* from, float* values) const {
    std::copy(from, from + channels_, values);
}

void SegmentTable::value_outside(float* values, int32_t time, uint8_t before_mode, uint8_t after_mode) const {
    const size_t n = key_count_;
    if (n == 0) return std::fill(values, values + channels_, 0.0f);
    if (n == 1) return copy_values(first_values_, values);

    const int64_t first = times_[0];
    const int64_t last = times_[n - 1];
    int64_t t = time;
    if (t < first) {
        if (!km::wraps(before_mode) || last == first) return copy_values(first_values_, values);
        t = km::wrap_before(t, first, last);
    }
    if (t >= last) {
        if (!km::wraps(after_mode) || last == first) return copy_values(last_values_, values);
        t = km::wrap_after(t, first, last);
    }
    // A wrapped time can land on an end; answering here leaves interpolate only times strictly
    // between the ends.
    if (t <= first) return copy_values(first_values_, values);
    if (t >= last) return copy_values(last_values_, values);
    interpolate(values, t);
}

}  // namespace vistrada
