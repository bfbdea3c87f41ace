// The keys of an Assimp animation channel as the converters use them: in
// seconds, in rising order, and sampled at any time between them.
#pragma once

#include <assimp/anim.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene/core/kyr_math.h"

namespace vistrada::tools {

// Assimp gives key times in ticks; 0 ticks per second means "unknown", which
// its own readers take as 25.
inline double SecondsPerTick(const aiAnimation& animation) {
    return animation.mTicksPerSecond > 0.0 ? 1.0 / animation.mTicksPerSecond : 1.0 / 25.0;
}

// One channel's keys in seconds, each value made by `convert` from Assimp's
// key and the values so far. Key times must rise for the controllers'
// search: keys out of order or at a repeated time are left out.
template <class Value, class AiKey, class Convert>
void CollectKeys(const AiKey* keys, unsigned count, double seconds_per_tick, std::vector<float>& times,
                 std::vector<Value>& values, Convert convert) {
    for (unsigned k = 0; k < count; ++k) {
        const float seconds = float(keys[k].mTime * seconds_per_tick);
        if (!std::isfinite(seconds) || (!times.empty() && !(seconds > times.back()))) continue;
        times.push_back(seconds);
        values.push_back(convert(keys[k].mValue, values));
    }
}

// Where `seconds` falls among rising key times: the key before it and how far
// on towards the next (0 before the first key, 1 after the last).
struct KeySpan {
    size_t before = 0;
    float along = 0.0f;
};

inline KeySpan FindSpan(const std::vector<float>& times, float seconds) {
    if (times.empty() || !(seconds > times.front())) return {};
    const size_t next = size_t(std::upper_bound(times.begin(), times.end(), seconds) - times.begin());
    if (next == times.size()) return {times.size() - 1, 0.0f};
    return {next - 1, (seconds - times[next - 1]) / (times[next] - times[next - 1])};
}

// The time of frame `frame` of `fps` frames per second as a float no earlier
// than the exact time: the player truncates a key's time to its ticks, and a
// float a hair early would fall a tick before its grid slot.
inline float GridTime(long frame, int fps) {
    const double exact = double(frame) / double(fps);
    float seconds = float(exact);
    if (double(seconds) < exact) seconds = std::nextafter(seconds, INFINITY);
    return seconds;
}

// The last frame of `fps` frames per second that an animation of `duration`
// seconds needs: its end, or the first frame after it.
inline long LastGridFrame(float duration, int fps) {
    const double frames = std::ceil(double(duration) * double(fps) - 1e-6);
    // Not a number, or no time at all: frame 0 alone; absurd lengths stop
    // short of overflowing (the callers refuse them).
    if (!(frames > 0.0)) return 0;
    return frames < 1e15 ? long(frames) : long(1e15);
}

// Sampling an animation on a frame grid makes frames × values per frame
// keys: beyond this many the sampling is refused rather than filling memory.
constexpr double kMaxSampledValues = double(1 << 22);

// The values sampled at every frame of `fps` frames per second for
// `duration` seconds, `values_per_frame` a frame.
inline double SampledValues(float duration, int fps, double values_per_frame) {
    return std::isfinite(duration) ? (double(LastGridFrame(duration, fps)) + 1.0) * values_per_frame : INFINITY;
}

// Why that many values, after `already` sampled, are too many; empty when
// they are not.
inline std::string SamplingTooLarge(float duration, int fps, double values_per_frame, double already = 0.0) {
    if (already + SampledValues(duration, fps, values_per_frame) <= kMaxSampledValues) return {};
    return "at " + std::to_string(fps) + " frames per second it needs more than " +
           std::to_string(long(kMaxSampledValues)) + " sampled values";
}

}  // namespace vistrada::tools
