// Converts interleaved 16-bit stereo from a stream's sample rate to the
// device's, in pieces as the decoder delivers them: 4-point cubic (Hermite)
// interpolation at exact rational positions, so N input frames always give
// ceil(N x to / from) output frames and equal rates pass samples unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrada::sound {

class Resampler {
public:
    Resampler(int from_rate, int to_rate);

    void put(const int16_t* frames, size_t count);
    // No more input: the frames held back for interpolation become output.
    void flush();
    // Appends every output frame that can be made so far to `out`.
    void take_all(std::vector<int16_t>& out);
    // Forgets all input (a seek).
    void clear();

private:
    const int64_t from_;
    const int64_t to_;
    // Input frames still needed; frame 0 is the one before the oldest used.
    std::vector<int16_t> input_;
    // The next output frame's position in input_, in units of 1 / to_.
    int64_t position_ = 0;
    int64_t end_ = -1;  // after flush: input_ frames that are real (no padding)
};

}  // namespace vistrada::sound
