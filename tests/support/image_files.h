// Image files made in the tests with the encoders of libpng, libjpeg and
// OpenJPEG, so that the decoders can be checked against pixels the test
// chose. Also the path of the shared test images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrada::testing {

// A PNG written with the given header. `samples` holds width x height x
// channels values (top row first, channels of the colour type: 1 grey or
// palette index, 2 grey+alpha, 3 RGB, 4 RGBA), each below 2^bit_depth.
struct PngPicture {
    uint32_t width = 1;
    uint32_t height = 1;
    int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;       // RGB triples (palette images)
    std::vector<uint8_t> transparency;  // tRNS alpha per palette entry
};
std::vector<uint8_t> encode_png(const PngPicture& picture);

// A baseline JPEG of 1 (grey) or 3 (RGB) components from 8-bit pixels, top
// row first.
std::vector<uint8_t> encode_jpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                                 int quality = 90);

// A lossless JPEG 2000 file (JP2 box structure) or raw code stream of 8-bit
// components from interleaved pixels, top row first.
std::vector<uint8_t> encode_jpeg2000(uint32_t width, uint32_t height, int components,
                                     const std::vector<uint8_t>& pixels, bool jp2);

// A pattern every channel of which varies along x and y: channel c of pixel
// (x, y) = (x * 7 + y * 13 + c * 50) & 0xFF. Top row first.
std::vector<uint8_t> test_pattern(uint32_t width, uint32_t height, int channels);

// Top-row-first pixels turned bottom row first (what the importers store).
std::vector<uint8_t> flip_rows(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                               uint32_t bytes_per_pixel);

// The test images from other encoders: tests/data of the project, or
// $VISTRADA_TESTDATA; empty when neither exists (the tests that need them
// then fail: a missing set is a broken checkout, not a reason to pass).
std::string testdata_dir();

}  // namespace vistrada::testing
