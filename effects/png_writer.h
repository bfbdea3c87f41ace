// Writing pictures as PNG files (the tools' frames, the demo's pictures), and
// reading frames back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrada::tools {

// 8-bit grey (1 channel), RGB (3) or RGBA (4), top row first, channels
// interleaved, as PNG bytes. False (with `error` set) when libpng cannot
// encode it.
bool encode_png(const uint8_t* pixels, int width, int height, int channels, std::vector<uint8_t>& png,
                std::string& error);
bool encode_png_rgb(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& png,
                    std::string& error);

// The same into a file, written whole or not at all (base/whole_file.h).
// False (with `error` set) when the file cannot be written.
bool write_png(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
               std::string& error);

// 8-bit RGB, top row first, into a file.
bool write_png_rgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                   std::string& error);

// Reads an 8-bit RGB or RGBA PNG back into RGB, top row first (for tests and
// comparisons).
bool read_png_rgb(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height, std::string& error);

}  // namespace vistrada::tools
