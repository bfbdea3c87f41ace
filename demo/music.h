// The demo's music, composed here and rendered by a small synthesiser: 48
// bars in A minor at 120 BPM (96 seconds), in six sections of eight bars.
#pragma once

#include <cstdint>
#include <vector>

namespace vistrada::demo {

inline constexpr int kSampleRate = 44100;
inline constexpr int kBpm = 120;
inline constexpr int kBars = 48;
inline constexpr int kBeatsPerBar = 4;
inline constexpr double kSecondsPerBeat = 60.0 / kBpm;

// The sections, eight bars each.
enum Section { kIntro, kBuild, kMainA, kBreak, kMainB, kOutro };
inline constexpr int kBarsPerSection = 8;

// Interleaved stereo 16-bit samples of the whole piece (plus a short tail).
std::vector<int16_t> render_music();

}  // namespace vistrada::demo
