// Writing the demo's pictures in the formats its importers read: PNG (with
// alpha), JPEG and JPEG 2000 code streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrada::demo {

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 3;           // 1 grey, 3 RGB, 4 RGBA
    std::vector<uint8_t> data;  // top row first, channels interleaved

    Picture() = default;
    Picture(int w, int h, int c) : width(w), height(h), channels(c), data(size_t(w) * size_t(h) * size_t(c)) {}
    uint8_t* at(int x, int y) { return &data[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)]; }
};

// Each throws std::runtime_error when the file cannot be written.
void write_png(const std::string& path, const Picture& picture);
void write_jpeg(const std::string& path, const Picture& picture, int quality);
void write_j2k(const std::string& path, const Picture& picture);

}  // namespace vistrada::demo
