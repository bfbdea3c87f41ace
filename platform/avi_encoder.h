// Encoding pictures into an AVI file in memory (MPEG-4 part 2 video at a
// constant frame rate), for tests and sample documents of the AVI module.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrada::platform {

struct AviEncoderSettings {
    int width = 64;   // even
    int height = 48;  // even
    int frames_per_second = 25;
    int frame_count = 25;
    int keyframe_interval = 12;  // a key frame every that many frames
    int quantizer = 2;           // 1 (best) to 31
};

// Fills the picture of one frame: RGB, 3 bytes per pixel, top row first,
// width x height pixels without row padding.
using PictureSource = std::function<void(int frame, uint8_t* rgb)>;

// The AVI file's bytes; empty, with `error` saying why, on failure.
std::vector<uint8_t> encode_avi(const AviEncoderSettings& settings, const PictureSource& source, std::string& error);

}  // namespace vistrada::platform
