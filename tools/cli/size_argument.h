// "WxH" on the command line.
#pragma once

#include <string>

namespace vistrada::tools {

// The largest frame the tool draws off-screen, each side: an 8192 x 8192
// frame takes about 0.8 GB between the GL's buffers and the read-back copy
// (and 5 s with Mesa's software renderer); twice as wide takes four times
// that. The GL's own limit may be lower (the renderer checks it).
inline constexpr int kMaxFrameSide = 8192;
// Layouts and screens.
inline constexpr int kMaxLayoutSide = 16384;

// Both between 1 and `max_side`; false with `error` saying why otherwise.
bool parse_size(const std::string& text, int max_side, int& width, int& height, std::string& error);

}  // namespace vistrada::tools
