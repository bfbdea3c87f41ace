// Reading the carried dialog bitmaps: uncompressed 24-bit BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrada {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

// False for anything but an uncompressed 24-bit BMP whose rows all lie in
// the data, or for a picture larger than 8192 x 8192.
bool read_bmp(const uint8_t* data, size_t size, RgbPicture& picture);

// A 24-bit BMP file of a picture (what the build writes the bitmaps as).
std::vector<uint8_t> write_bmp(const RgbPicture& picture);

}  // namespace vistrada
