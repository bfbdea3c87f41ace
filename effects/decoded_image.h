// A decoded picture as the image importers keep it, and the limits every
// decoder applies before it allocates anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrada {

// Rows bottom row first, channels interleaved, 8 bits per channel (16-bit
// PNG channels stay 16-bit, most significant byte first).
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytes_per_pixel = 0;
    std::vector<uint8_t> pixels;  // height x width x bytes_per_pixel
    // PNG only: the file header's bit depth and colour type.
    int bit_depth = 0;
    int colour_type = -1;
};

// Image files come from outside: a forged header must not make a decoder
// allocate gigabytes. Every decoder refuses, before allocating pixels, an
// image wider or taller than kMaxImageSide or with more than kMaxImagePixels
// pixels (16 Mi: 4096 x 4096). The largest decoded buffer is then 128 MiB
// (16-bit RGBA) and the largest power-of-two buffer 144 MiB (2.25 times the
// pixels, 4 bytes each).
inline constexpr uint32_t kMaxImageSide = 16384;
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 24;
// Files larger than this are not imported (the document stores sizes in 32
// bits, and no image within the pixel limit needs more).
inline constexpr uint64_t kMaxImageFileBytes = uint64_t(256) << 20;

// False, with `error` saying why, when a width x height image exceeds the
// limits (or is empty).
bool check_image_size(uint64_t width, uint64_t height, std::string& error);

}  // namespace vistrada
