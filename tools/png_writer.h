// Writing frames as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrada::tools {

// 8-bit RGB, top row first, as PNG bytes. False (with `error` set) when
// libpng cannot encode it.
bool encode_png_rgb(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& png,
                    std::string& error);

// The same into a file, written whole or not at all (platform/whole_file.h).
// False (with `error` set) when the file cannot be written.
bool write_png_rgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                   std::string& error);

// Reads an 8-bit RGB or RGBA PNG back into RGB, top row first (for tests and
// comparisons).
bool read_png_rgb(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height, std::string& error);

}  // namespace vistrada::tools
