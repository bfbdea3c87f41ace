/*
 * Encodes pixels chosen by a test into PNG, JPEG and JPEG 2000 files in memory, and supplies a
 * pixel pattern, a row flip and the test data folder. The PNG and JPEG 2000 encoders return an
 * empty vector when their library reports an error. PNG output arrives through append_bytes, JPEG
 * output in a buffer the library allocates, and JPEG 2000 output through callbacks that share an
 * OutputStream, because that encoder may move back in its output.
 */
#include "tests/support/image_files.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vistrada::testing {

namespace {

// ---- PNG ------------------------------------------------------------------

void append_bytes(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Given explicitly because libpng would otherwise install its own flush, which treats the io
// pointer as a FILE.
void flush_nothing(png_structp) {}

int channels_of(int colour_type) {
    switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// Packs one row of samples as the file stores them.
std::vector<uint8_t> pack_row(const PngPicture& picture, uint32_t y) {
    const size_t count = size_t(picture.width) * size_t(channels_of(picture.colour_type));
    const uint16_t* samples = picture.samples.data() + y * count;
    // Rounds up to whole bytes: three 4-bit samples are 12 bits and take 2 bytes. The packing
    // below ORs into the row, so it must start as zeros.
    std::vector<uint8_t> row((count * size_t(picture.bit_depth) + 7) / 8);
    for (size_t i = 0; i < count; ++i) {
        if (picture.bit_depth == 16) {
            // PNG stores 16-bit samples high byte first.
            row[2 * i] = uint8_t(samples[i] >> 8);
            row[2 * i + 1] = uint8_t(samples[i]);
        } else if (picture.bit_depth == 8) {
            row[i] = uint8_t(samples[i]);
        } else {
            const size_t bit = i * size_t(picture.bit_depth);
            // Leftmost samples take the high bits: at depth 2, sample 1 starts at bit 2 and shifts
            // left by 4, so 3 becomes 0x30. A value of 2^bit_depth or more would spill into its
            // neighbour.
            row[bit / 8] |= uint8_t(samples[i] << (8 - picture.bit_depth - bit % 8));
        }
    }
    return row;
}

bool write_png(png_structp png, png_infop info, const PngPicture& picture, std::vector<std::vector<uint8_t>>& rows,
               std::vector<png_bytep>& pointers) {
    // A libpng error jumps back here and skips destructors, so the vectors belong to the caller,
    // which also frees the png structures.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, picture.width, picture.height, picture.bit_depth, picture.colour_type,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(picture.palette.data()), int(picture.palette.size() / 3));
    if (!picture.transparency.empty())
        png_set_tRNS(png, info, picture.transparency.data(), int(picture.transparency.size()), nullptr);
    png_write_info(png, info);
    // png_write_image runs all the interlace passes itself, so the returned pass count is not
    // needed. It reads the rows again on each pass, so they must all stay in memory.
    if (picture.interlaced) png_set_interlace_handling(png);
    for (uint32_t y = 0; y < picture.height; ++y) rows.push_back(pack_row(picture, y));
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    return true;
}

// ---- JPEG 2000 --------------------------------------------------------------

struct OutputStream {
    std::vector<uint8_t> bytes;
    // Next byte to write; after a seek it may lie before the end.
    size_t position = 0;
};

OPJ_SIZE_T write_stream(void* data, OPJ_SIZE_T size, void* user) {
    auto* out = static_cast<OutputStream*>(user);
    // Grows only past the end: with 10 bytes and position 4, writing 2 replaces bytes 4 and 5 and
    // the size stays 10.
    if (out->bytes.size() < out->position + size) out->bytes.resize(out->position + size);
    std::memcpy(out->bytes.data() + out->position, data, size);
    out->position += size;
    return size;
}

OPJ_OFF_T skip_stream(OPJ_OFF_T size, void* user) {
    auto* out = static_cast<OutputStream*>(user);
    out->position += size_t(size);
    // A gap left by moving past the end is filled with zeros.
    if (out->bytes.size() < out->position) out->bytes.resize(out->position);
    return size;
}

OPJ_BOOL seek_stream(OPJ_OFF_T position, void* user) {
    auto* out = static_cast<OutputStream*>(user);
    out->position = size_t(position);
    if (out->bytes.size() < out->position) out->bytes.resize(out->position);
    return OPJ_TRUE;
}

}  // namespace

std::vector<uint8_t> encode_png(const PngPicture& picture) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    if (!write_png(png, info, picture, rows, pointers)) out.clear();
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> encode_jpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                                 int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space, so the colour space must be set before it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(info.next_scanline) * width * size_t(components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Pointer and size are final only after jpeg_finish_compress. jpeg_destroy_compress leaves the
    // malloc'd buffer to the caller, so it is copied and then freed here.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> encode_jpeg2000(uint32_t width, uint32_t height, int components,
                                     const std::vector<uint8_t>& pixels, bool jp2) {
    std::vector<opj_image_cmptparm_t> parameters(static_cast<size_t>(components));
    for (auto& p : parameters) {
        p = {};
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(components), parameters.data(),
                                          components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    image->x0 = image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    for (int c = 0; c < components; ++c)
        for (size_t i = 0; i < size_t(width) * height; ++i)
            image->comps[c].data[i] = pixels[i * size_t(components) + size_t(c)];

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;  // lossless
    settings.cp_disto_alloc = 1;
    // Each further resolution halves the image, so counting stops when the smaller side would
    // reach 0, or at 6: side 16 gives 5, side 1 gives 1.
    int resolutions = 1;
    while (resolutions < 6 && (std::min(width, height) >> resolutions) > 0) ++resolutions;
    settings.numresolution = resolutions;
    settings.tcp_mct = components >= 3 ? 1 : 0;

    OutputStream out;
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // The null is the free callback: out is a local, which must outlast the stream.
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, write_stream);
    opj_stream_set_skip_function(stream, skip_stream);
    opj_stream_set_seek_function(stream, seek_stream);
    // The chain stops at the first step that fails, and the cleanup below runs either way.
    const bool ok = opj_setup_encoder(codec, &settings, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) out.bytes.clear();
    return out.bytes;
}

std::vector<uint8_t> test_pattern(uint32_t width, uint32_t height, int channels) {
    std::vector<uint8_t> pixels(size_t(width) * height * size_t(channels));
    // Sums wrap at 256: channel 2 of pixel (30, 10) is 440, stored as 184.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(size_t(y) * width + x) * size_t(channels) + size_t(c)] = uint8_t((x * 7 + y * 13 + uint32_t(c) * 50) & 0xFF);
    return pixels;
}

std::vector<uint8_t> flip_rows(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                               uint32_t bytes_per_pixel) {
    const size_t pitch = size_t(width) * bytes_per_pixel;
    std::vector<uint8_t> out(pixels.size());
    // Row y goes to height - 1 - y, so flipping twice restores the input; pixels must hold height
    // full rows.
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + std::ptrdiff_t(y * pitch), pitch,
                    out.begin() + std::ptrdiff_t((height - 1 - y) * pitch));
    return out;
}

std::string testdata_dir() {
    // An empty variable counts as unset; a set one is returned without a check that the folder
    // exists.
    if (const char* set = std::getenv("VISTRADA_TESTDATA"); set && *set) return set;
    const std::filesystem::path inside = std::filesystem::path(VISTRADA_SOURCE_DIR) / "tests" / "data";
    // With an error code, a failed lookup reads as not a directory instead of throwing.
    std::error_code error;
    return std::filesystem::is_directory(inside, error) ? inside.string() : std::string();
}

}  // namespace vistrada::testing
