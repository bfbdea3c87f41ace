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

// Both passes weigh two 8-bit levels by 16-bit weights that sum to 0xFFFF and
// keep the top 16 bits of the sum, so a level filtered across fits in 8 bits
// again (at most 254). Source rows are filtered across once each into rows
// of 16-bit levels; each destination row then blends two of them down with
// 16-bit arithmetic over whole rows, which the compiler vectorises. The
// result is the same as filtering each destination pixel's four source
// pixels: across first, then down, truncating after each.

// a and b weighed by keep = 0xFFFF - weight and take = weight.
uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) { return (a * (0xFFFF - weight) + b * weight) >> 16; }

// The same blend for the pass down, with 16-bit products only, so that a
// vector holds eight levels rather than four. The weights are split into
// bytes; as they sum to 0xFFFF, their high bytes sum to 255 and so do their
// low bytes. With levels below 256, high = a * keep_high + b * take_high and
// low = a * keep_low + b * take_low fit 16 bits, and the sum's top 16 bits,
// (256 high + low) >> 16, are (high + (low >> 8)) >> 8.
struct ByteWeights {
    explicit ByteWeights(uint32_t weight)
        : keep_high(uint16_t((0xFFFF - weight) >> 8)), take_high(uint16_t(weight >> 8)),
          keep_low(uint16_t((0xFFFF - weight) & 0xFF)), take_low(uint16_t(weight & 0xFF)) {}
    uint16_t keep_high, take_high, keep_low, take_low;
};

uint16_t blend(uint16_t a, uint16_t b, const ByteWeights& w) {
    const auto high = uint16_t(a * w.keep_high + b * w.take_high);
    const auto low = uint16_t(a * w.keep_low + b * w.take_low);
    return uint16_t((high + (low >> 8)) >> 8);
}

// Loops over fixed blocks of this many levels vectorise without a cost model
// that allows a scalar remainder loop; the rest of a row goes one by one.
constexpr size_t kBlock = 16;

// The columns are the same for every row: their offsets and weights once.
struct Column {
    size_t left, right;  // byte offsets of columns c and c1 in a row
    uint32_t weight;     // wx
};

template <int kChannels>
void filter_across(const uint8_t* row, const std::vector<Column>& columns, uint16_t* out) {
    for (const Column& column : columns) {
        const uint8_t* left = row + column.left;
        const uint8_t* right = row + column.right;
        for (int k = 0; k < kChannels; ++k) *out++ = uint16_t(blend(left[k], right[k], column.weight));
    }
}

// A destination as wide as the source takes column c = i with weight 0.
void filter_across_same_width(const uint8_t* __restrict row, uint16_t* __restrict out, size_t count) {
    size_t b = 0;
    for (; b + kBlock <= count; b += kBlock)
        for (size_t l = 0; l < kBlock; ++l) out[b + l] = uint16_t(blend(row[b + l], 0, 0));
    for (; b < count; ++b) out[b] = uint16_t(blend(row[b], 0, 0));
}

void filter_down(const uint16_t* __restrict top, const uint16_t* __restrict bottom, const ByteWeights& weights,
                 uint8_t* __restrict out, size_t count) {
    size_t b = 0;
    for (; b + kBlock <= count; b += kBlock)
        for (size_t l = 0; l < kBlock; ++l) out[b + l] = uint8_t(blend(top[b + l], bottom[b + l], weights));
    for (; b < count; ++b) out[b] = uint8_t(blend(top[b], bottom[b], weights));
}

// Source rows filtered across, two at a time: a destination row needs rows r
// and r + 1, and the next destination row the same or later ones.
class FilteredRows {
public:
    FilteredRows(const uint8_t* source, int source_width, int channels, int destination_width)
        : source_(source), pitch_(size_t(source_width) * size_t(channels)), channels_(channels),
          length_(size_t(destination_width) * size_t(channels)) {
        // Steps in 16.16 fixed point that take the last destination pixel onto
        // the last source pixel. A destination one pixel wide samples the first
        // column: the step formula would divide by zero.
        const int64_t sx = destination_width > 1
                               ? ((int64_t(source_width) << 16) - 0x10000) / (destination_width - 1)
                               : 0;
        same_width_ = sx == 0x10000;
        if (!same_width_) {
            columns_.resize(size_t(destination_width));
            for (int i = 0; i < destination_width; ++i) {
                const int64_t fx = i * sx;
                const int c = int(fx >> 16);
                const int c1 = std::min(c + 1, source_width - 1);
                columns_[size_t(i)] = {size_t(c) * size_t(channels), size_t(c1) * size_t(channels),
                                       uint32_t(fx & 0xFFFF)};
            }
        }
        for (Slot& slot : slots_) slot.levels.resize(length_);
    }

    // Row `row` filtered across; the slot holding `keep` stays as it is.
    const uint16_t* get(int row, int keep) {
        for (Slot& slot : slots_)
            if (slot.row == row) return slot.levels.data();
        Slot& slot = slots_[0].row == keep ? slots_[1] : slots_[0];
        slot.row = row;
        filter(source_ + size_t(row) * pitch_, slot.levels.data());
        return slot.levels.data();
    }

private:
    void filter(const uint8_t* row, uint16_t* out) const {
        if (same_width_) return filter_across_same_width(row, out, length_);
        switch (channels_) {
        case 1: return filter_across<1>(row, columns_, out);
        case 3: return filter_across<3>(row, columns_, out);
        default: return filter_across<4>(row, columns_, out);
        }
    }

    struct Slot {
        int row = -1;
        std::vector<uint16_t> levels;
    };
    const uint8_t* source_;
    size_t pitch_;
    int channels_;
    size_t length_;  // levels in a destination row
    bool same_width_;
    std::vector<Column> columns_;
    Slot slots_[2];
};

}  // namespace

void resample_image(int bits_per_pixel, const uint8_t* source, int source_width, int source_height,
                    uint8_t* destination, int destination_width, int destination_height) {
    const int channels = bits_per_pixel / 8;
    if ((channels != 1 && channels != 3 && channels != 4) || bits_per_pixel % 8 != 0) return;
    if (source_width < 1 || source_height < 1 || destination_width < 1 || destination_height < 1) return;
    // A destination one pixel high samples the first row.
    const int64_t sy = destination_height > 1
                           ? ((int64_t(source_height) << 16) - 0x10000) / (destination_height - 1)
                           : 0;
    FilteredRows rows(source, source_width, channels, destination_width);
    const size_t length = size_t(destination_width) * size_t(channels);
    for (int j = 0; j < destination_height; ++j) {
        const int64_t fy = j * sy;
        const int r = int(fy >> 16);
        const int r1 = std::min(r + 1, source_height - 1);
        const uint16_t* top = rows.get(r, r1);
        const uint16_t* bottom = rows.get(r1, r);
        filter_down(top, bottom, ByteWeights(uint32_t(fy & 0xFFFF)), destination + size_t(j) * length, length);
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
