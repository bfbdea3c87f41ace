// resample_image against the filter written out pixel by pixel: for each
// destination pixel its four source pixels, across then down, in 16.16 fixed
// point. Random pictures of many sizes, up and down in each direction, for
// every pixel size, must come out byte for byte the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/image_resample.h"

namespace vistrada {
namespace {

std::vector<uint8_t> reference_resample(int channels, const std::vector<uint8_t>& source, int source_width,
                                        int source_height, int width, int height) {
    const int64_t sx = width > 1 ? ((int64_t(source_width) << 16) - 0x10000) / (width - 1) : 0;
    const int64_t sy = height > 1 ? ((int64_t(source_height) << 16) - 0x10000) / (height - 1) : 0;
    auto at = [&](int row, int column, int k) {
        return uint32_t(source[(size_t(row) * size_t(source_width) + size_t(column)) * size_t(channels) + size_t(k)]);
    };
    std::vector<uint8_t> out;
    for (int j = 0; j < height; ++j) {
        const int64_t fy = j * sy;
        const int r = int(fy >> 16);
        const int r1 = std::min(r + 1, source_height - 1);
        const uint32_t wy = uint32_t(fy & 0xFFFF);
        for (int i = 0; i < width; ++i) {
            const int64_t fx = i * sx;
            const int c = int(fx >> 16);
            const int c1 = std::min(c + 1, source_width - 1);
            const uint32_t wx = uint32_t(fx & 0xFFFF);
            for (int k = 0; k < channels; ++k) {
                const uint32_t top = (at(r, c, k) * (0xFFFF - wx) + at(r, c1, k) * wx) >> 16;
                const uint32_t bottom = (at(r1, c, k) * (0xFFFF - wx) + at(r1, c1, k) * wx) >> 16;
                out.push_back(uint8_t((top * (0xFFFF - wy) + bottom * wy) >> 16));
            }
        }
    }
    return out;
}

std::vector<uint8_t> random_picture(std::mt19937& random, size_t size) {
    std::vector<uint8_t> picture(size);
    // Full-scale levels at both ends show the filter's loss at 255.
    for (uint8_t& level : picture) level = uint8_t(random() % 4 == 0 ? (random() % 2) * 255 : random() % 256);
    return picture;
}

void expect_same_as_reference(std::mt19937& random, int channels, int source_width, int source_height, int width,
                              int height) {
    const auto source = random_picture(random, size_t(source_width) * size_t(source_height) * size_t(channels));
    std::vector<uint8_t> out(size_t(width) * size_t(height) * size_t(channels), 0xAB);
    resample_image(channels * 8, source.data(), source_width, source_height, out.data(), width, height);
    const auto expected = reference_resample(channels, source, source_width, source_height, width, height);
    const auto first_difference = std::mismatch(out.begin(), out.end(), expected.begin());
    ASSERT_TRUE(first_difference.first == out.end())
        << channels << " channels, " << source_width << "x" << source_height << " -> " << width << "x" << height
        << ", first difference at byte " << (first_difference.first - out.begin());
}

TEST(ImageResample, SameAsFilteringEachPixelOverManySizes) {
    std::mt19937 random(1215);
    for (int round = 0; round < 1500; ++round) {
        const int channels = std::vector<int>{1, 3, 4}[size_t(round % 3)];
        const int source_width = 1 + int(random() % 70);
        const int source_height = 1 + int(random() % 70);
        // Half of the rounds keep one dimension: a width or height that is
        // already a power of two is common.
        const int width = round % 4 == 1 ? source_width : 1 + int(random() % 90);
        const int height = round % 4 == 2 ? source_height : 1 + int(random() % 90);
        expect_same_as_reference(random, channels, source_width, source_height, width, height);
    }
}

TEST(ImageResample, SameAsFilteringEachPixelForPictureSizes) {
    struct Case {
        int channels, source_width, source_height, width, height;
    };
    const Case cases[] = {
        {3, 1024, 768, 1024, 1024}, {3, 640, 480, 512, 512}, {4, 700, 300, 1024, 256}, {1, 320, 200, 256, 256},
        {3, 1000, 1000, 1024, 1024}, {4, 1, 777, 1, 512},   {3, 1500, 17, 2048, 16},   {4, 256, 256, 4, 4},
    };
    std::mt19937 random(2026);
    for (const Case& c : cases) expect_same_as_reference(random, c.channels, c.source_width, c.source_height, c.width, c.height);
}

}  // namespace
}  // namespace vistrada
