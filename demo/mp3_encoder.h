// Encoding the demo's music into MP3 with LAME.
#pragma once

#include <cstdint>
#include <vector>

namespace vistrada::demo {

// Interleaved stereo 16-bit samples to a constant-bit-rate MP3 stream.
std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& stereo, int sample_rate, int kilobits_per_second);

}  // namespace vistrada::demo
