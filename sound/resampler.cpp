#include "sound/resampler.h"

#include <algorithm>
#include <cmath>

namespace vistrada::sound {

namespace {

float hermite(float before, float at, float after, float further, float t) {
    const float c1 = 0.5f * (after - before);
    const float c2 = before - 2.5f * at + 2.0f * after - 0.5f * further;
    const float c3 = 0.5f * (further - before) + 1.5f * (at - after);
    return ((c3 * t + c2) * t + c1) * t + at;
}

int16_t to_sample(float value) { return static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L)); }

}  // namespace

Resampler::Resampler(int from_rate, int to_rate) : from_(std::max(from_rate, 1)), to_(std::max(to_rate, 1)) {
    clear();
}

void Resampler::clear() {
    // One frame of silence before the stream: the first real frame is 1.
    input_.assign(2, 0);
    position_ = to_;
    end_ = -1;
}

void Resampler::put(const int16_t* frames, size_t count) {
    if (end_ >= 0) return;  // flushed
    input_.insert(input_.end(), frames, frames + count * 2);
}

void Resampler::flush() {
    if (end_ >= 0) return;
    end_ = static_cast<int64_t>(input_.size() / 2);
    input_.insert(input_.end(), 4, 0);  // two frames of silence after it
}

void Resampler::take_all(std::vector<int16_t>& out) {
    const int64_t frames = static_cast<int64_t>(input_.size() / 2);
    while (true) {
        const int64_t index = position_ / to_;
        if (index + 2 >= frames) break;                // needs the frame after next
        if (end_ >= 0 && index >= end_) break;         // past the real input
        const float t = static_cast<float>(position_ % to_) / static_cast<float>(to_);
        for (int channel = 0; channel < 2; ++channel) {
            auto at = [&](int64_t i) { return static_cast<float>(input_[static_cast<size_t>(i * 2 + channel)]); };
            out.push_back(to_sample(hermite(at(index - 1), at(index), at(index + 1), at(index + 2), t)));
        }
        position_ += from_;
    }
    // Drop what no later output needs: keep the frame before the next one.
    const int64_t keep_from = std::max<int64_t>(position_ / to_ - 1, 0);
    if (keep_from > 0) {
        input_.erase(input_.begin(), input_.begin() + static_cast<long>(keep_from * 2));
        position_ -= keep_from * to_;
        if (end_ >= 0) end_ -= keep_from;
    }
}

}  // namespace vistrada::sound
