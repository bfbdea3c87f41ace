// The pseudo-random generator shared by the image blur and the scene
// effects: state <- state x 214013 + 2531011 (mod 2^32), value
// (state >> 16) & 0x7FFF. Each user seeds it every frame (with the frame
// time, or its own seed), so random patterns are stable for a frame; a
// seed drawn at construction takes the next value of the running sequence.
// One state per thread, starting at 1.
#pragma once

#include <cstdint>

namespace vistrada::shared_random {

inline constexpr int kMax = 32767;

void seed(uint32_t value);
// A value in 0 ... 32767.
int next();

}  // namespace vistrada::shared_random
