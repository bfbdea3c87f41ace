#include "effects/image_resample.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "effects/decoded_image.h"

namespace vistrada {

uint32_t power_of_two_size(uint32_t a) {
    uint32_t b = 1;
    while (b < a && b < 0x80000000u) b <<= 1;
    // Integer division on both sides, as stored documents' textures were sized.
    return a - b / 2 < (b - a) / 2 ? b / 2 : b;
}

namespace {

// The columns are the same for every row: their offsets and weights once.
struct Column {
    size_t left, right;  // byte offsets of columns c and c1 in a row
    uint32_t weight;     // wx
};

// One pass over the destination with the channel count known to the compiler.
template <int kChannels>
void resample_rows(const uint8_t* source, size_t source_pitch, int source_height, int64_t sy,
                   const std::vector<Column>& columns, uint8_t* out, int destination_height) {
    for (int j = 0; j < destination_height; ++j) {
        const int64_t fy = j * sy;
        const int r = int(fy >> 16);
        const uint32_t wy = uint32_t(fy & 0xFFFF);
        const int r1 = std::min(r + 1, source_height - 1);
        const uint8_t* row0 = source + size_t(r) * source_pitch;
        const uint8_t* row1 = source + size_t(r1) * source_pitch;
        for (const Column& column : columns) {
            const uint32_t wx = column.weight;
            const uint8_t* p00 = row0 + column.left;
            const uint8_t* p01 = row0 + column.right;
            const uint8_t* p10 = row1 + column.left;
            const uint8_t* p11 = row1 + column.right;
            for (int k = 0; k < kChannels; ++k) {
                const uint32_t top = (p00[k] * (0xFFFF - wx) + p01[k] * wx) >> 16;
                const uint32_t bottom = (p10[k] * (0xFFFF - wx) + p11[k] * wx) >> 16;
                *out++ = uint8_t((top * (0xFFFF - wy) + bottom * wy) >> 16);
            }
        }
    }
}

}  // namespace

void resample_image(int bits_per_pixel, const uint8_t* source, int source_width, int source_height,
                    uint8_t* destination, int destination_width, int destination_height) {
    const int channels = bits_per_pixel / 8;
    if ((channels != 1 && channels != 3 && channels != 4) || bits_per_pixel % 8 != 0) return;
    if (source_width < 1 || source_height < 1 || destination_width < 1 || destination_height < 1) return;
    // Steps in 16.16 fixed point that take the last destination pixel onto the
    // last source pixel. A destination one pixel wide (or high) samples the
    // first column (row): the step formula would divide by zero.
    const int64_t sx = destination_width > 1
                           ? ((int64_t(source_width) << 16) - 0x10000) / (destination_width - 1)
                           : 0;
    const int64_t sy = destination_height > 1
                           ? ((int64_t(source_height) << 16) - 0x10000) / (destination_height - 1)
                           : 0;
    std::vector<Column> columns(static_cast<size_t>(destination_width));
    for (int i = 0; i < destination_width; ++i) {
        const int64_t fx = i * sx;
        const int c = int(fx >> 16);
        const int c1 = std::min(c + 1, source_width - 1);
        columns[size_t(i)] = {size_t(c) * size_t(channels), size_t(c1) * size_t(channels), uint32_t(fx & 0xFFFF)};
    }
    const size_t pitch = size_t(source_width) * size_t(channels);
    switch (channels) {
    case 1: resample_rows<1>(source, pitch, source_height, sy, columns, destination, destination_height); break;
    case 3: resample_rows<3>(source, pitch, source_height, sy, columns, destination, destination_height); break;
    default: resample_rows<4>(source, pitch, source_height, sy, columns, destination, destination_height); break;
    }
}

void rescale_to_power_of_two(DecodedImage& image, uint32_t& texture_width, uint32_t& texture_height) {
    texture_width = image.width;
    texture_height = image.height;
    const uint32_t bpp = image.bytes_per_pixel;
    if (bpp != 1 && bpp != 3 && bpp != 4) return;  // such images never get a texture
    const uint32_t width = power_of_two_size(image.width);
    const uint32_t height = power_of_two_size(image.height);
    if (width == image.width && height == image.height) return;
    std::vector<uint8_t> scaled(size_t(width) * size_t(height) * bpp);
    resample_image(int(bpp * 8), image.pixels.data(), int(image.width), int(image.height), scaled.data(),
                   int(width), int(height));
    image.pixels = std::move(scaled);
    texture_width = width;
    texture_height = height;
}

}  // namespace vistrada
