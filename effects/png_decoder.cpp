/*
 * Turns PNG data held in memory into bottom-row-first pixels through libpng's callback API.
 * decode_png owns the libpng structs and the row table, and read_png does the decoding, with
 * read_bytes feeding it from a PngSource. An error reaches on_error, which stores its text in that
 * same PngSource and jumps back into read_png; decode_png then frees the structs and reports the
 * text.
 */
#include "effects/png_decoder.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "effects/decoded_image.h"
#include "base/string_format.h"

namespace vistrada {

namespace {

// libpng reports errors by longjmp back to the setjmp in read_png. Nothing
// between the two may own resources: the callbacks and read_png hold only
// plain data, and every buffer lives in decode_png's frame.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
    char message[256];
};

void read_bytes(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "the data ends early");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void on_error(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    // Copied before the jump because the text may sit in a libpng stack frame that the jump
    // discards; longer text is cut to 255 characters.
    std::snprintf(source->message, sizeof source->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

int channels_of_colour_type(int colour_type) {
    switch (colour_type) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette
    }
}

// The most a deflate stream can expand: 258 bytes from 2 bits.
constexpr uint64_t kMaxDeflateRatio = 1032;

// The size check, in a frame of its own: read_png keeps no objects with
// destructors.
bool check_size(png_uint_32 width, png_uint_32 height, PngSource& source) {
    std::string error;
    if (check_image_size(width, height, error)) return true;
    std::snprintf(source.message, sizeof source.message, "%s", error.c_str());
    return false;
}

bool read_png(png_structp png, png_infop info, PngSource& source, DecodedImage& image,
              std::vector<png_bytep>& rows) {
    // An error in a libpng call below returns here a second time with a nonzero value. Locals set
    // since then are not read on this path.
    if (setjmp(png_jmpbuf(png))) return false;

    // The importer has already stripped the signature, so libpng must start at the first chunk.
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
    image.bit_depth = bit_depth;
    image.colour_type = colour_type;

    if (!check_size(width, height, source)) return false;
    // Rows are padded to whole bytes: 10 one-bit pixels take (10 + 7) / 8 = 2 bytes.
    const uint64_t packed_bytes =
        (uint64_t(width) * uint64_t(channels_of_colour_type(colour_type)) * uint64_t(bit_depth) + 7) / 8 *
        uint64_t(height);
    // Tested before the pixels are allocated: 1000 bytes of data allow at most 1032 x 1000 + 65536
    // = 1097536 packed bytes.
    if (packed_bytes > kMaxDeflateRatio * uint64_t(source.size) + 65536) {
        std::snprintf(source.message, sizeof source.message,
                      "the data is far too short for a %ux%u image", unsigned(width), unsigned(height));
        return false;
    }

    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    png_set_interlace_handling(png);
    // Must follow the transforms above, so that the row size below describes converted rows: a
    // 16-bit grey+alpha pixel of 4 bytes becomes 8.
    png_read_update_info(png, info);

    const size_t row_bytes = png_get_rowbytes(png, info);
    image.width = width;
    image.height = height;
    image.bytes_per_pixel = uint32_t(row_bytes / width);
    image.pixels.resize(row_bytes * height);
    rows.resize(height);
    // Flips the picture: with height 3, file row 0 is written at offset 2 * row_bytes and row 2 at
    // 0.
    for (png_uint_32 r = 0; r < height; ++r) rows[r] = image.pixels.data() + size_t(height - 1 - r) * row_bytes;
    png_read_image(png, rows.data());
    // Reads on to the closing chunk, so data cut off after the last pixel still fails.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool decode_png(const uint8_t* data, size_t size, DecodedImage& image, std::string& error) {
    image = DecodedImage();
    PngSource source{data, data ? size : 0, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    if (!png) {
        error = "libpng cannot start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "libpng cannot start";
        return false;
    }
    png_set_read_fn(png, &source, read_bytes);
    std::vector<png_bytep> rows;
    bool ok = false;
    try {
        ok = read_png(png, info, source, image, rows);
    } catch (const std::bad_alloc&) {
        std::snprintf(source.message, sizeof source.message, "out of memory");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        error = string_printf("PNG: %s", source.message);
        image = DecodedImage();
    }
    return ok;
}

}  // namespace vistrada
