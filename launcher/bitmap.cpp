/*
 * Converts between 24-bit BMP files and a tightly packed RGB picture. read_bmp checks the headers
 * and the extent of the pixel data before it touches the picture, so a false result leaves the
 * caller's picture as it was. Both directions swap between the file's blue, green, red order and
 * RGB, and both round each file row up to a multiple of four bytes.
 */
#include "launcher/bitmap.h"

#include <cstdlib>

#include "base/little_endian.h"

namespace vistrada {

namespace {

uint32_t u32_at(const uint8_t* p) { return read_little_endian<uint32_t>(p); }
uint16_t u16_at(const uint8_t* p) { return read_little_endian<uint16_t>(p); }

// Shifting makes the byte order independent of the machine: 0x01020304 is appended as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

constexpr size_t kHeadersSize = 14 + 40;
constexpr int32_t kLargest = 8192;

}  // namespace

bool read_bmp(const uint8_t* data, size_t size, RgbPicture& picture) {
    // The size test must come before the fixed-offset reads below, which reach up to byte 34.
    if (!data || size < kHeadersSize || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t pixels_at = u32_at(data + 10);
    const uint32_t info_size = u32_at(data + 14);
    const auto width = int32_t(u32_at(data + 18));
    const auto raw_height = int32_t(u32_at(data + 22));
    const uint16_t bits = u16_at(data + 28);
    const uint32_t compression = u32_at(data + 30);
    // Longer info headers pass, because pixels_at locates the pixels. The lower height bound also
    // keeps std::abs away from the smallest int32_t, whose magnitude does not fit.
    if (info_size < 40 || bits != 24 || compression != 0 || width <= 0 || raw_height == 0 || width > kLargest ||
        raw_height > kLargest || raw_height < -kLargest)
        return false;
    const bool bottom_up = raw_height > 0;
    const int height = std::abs(raw_height);
    // Width 5 needs 15 bytes and gets a stride of 16; width 4 needs 12 and gets 12.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // The first test guarantees that the subtraction in the second cannot wrap around.
    if (pixels_at > size || stride * size_t(height) > size - pixels_at) return false;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + pixels_at + stride * size_t(bottom_up ? height - 1 - y : y);
        uint8_t* out = picture.rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            out[x * 3 + 0] = row[x * 3 + 2];
            out[x * 3 + 1] = row[x * 3 + 1];
            out[x * 3 + 2] = row[x * 3 + 0];
        }
    }
    return true;
}

std::vector<uint8_t> write_bmp(const RgbPicture& picture) {
    const size_t stride = (size_t(picture.width) * 3 + 3) & ~size_t(3);
    const size_t pixel_bytes = stride * size_t(picture.height);
    std::vector<uint8_t> out;
    out.reserve(kHeadersSize + pixel_bytes);
    out.push_back('B');
    out.push_back('M');
    put_u32(out, uint32_t(kHeadersSize + pixel_bytes));
    put_u32(out, 0);
    put_u32(out, uint32_t(kHeadersSize));
    put_u32(out, 40);
    put_u32(out, uint32_t(picture.width));
    // The positive height marks the rows as bottom-up, which the loop below must match by starting
    // at the last row.
    put_u32(out, uint32_t(picture.height));
    put_u16(out, 1);
    put_u16(out, 24);
    put_u32(out, 0);
    put_u32(out, uint32_t(pixel_bytes));
    put_u32(out, 2835);
    put_u32(out, 2835);
    put_u32(out, 0);
    put_u32(out, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.rgb.data() + size_t(y) * size_t(picture.width) * 3;
        for (int x = 0; x < picture.width; ++x) {
            out.push_back(row[x * 3 + 2]);
            out.push_back(row[x * 3 + 1]);
            out.push_back(row[x * 3 + 0]);
        }
        for (size_t pad = size_t(picture.width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace vistrada
