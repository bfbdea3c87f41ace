#include "effects/jpg_decoder.h"

#include <cstdio>
#include <cstring>
#include <csetjmp>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "effects/decoded_image.h"
#include "base/string_format.h"

namespace vistrada {

namespace {

constexpr uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

// Working memory libjpeg may take for one image (progressive files keep all
// coefficients: 2 bytes per sample, at most 4 samples per pixel).
constexpr long kMaxJpegMemory = long(kMaxImagePixels) * 4 * 2 + (16L << 20);

// libjpeg reports errors by longjmp back to the setjmp in read_jpeg. Nothing
// between the two may own resources: read_jpeg and the callbacks hold only
// plain data; the buffers live in decode_jpeg's frame.
struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands back its address
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void on_message(j_common_ptr info, int level) {
    // libjpeg would fill the rest of a truncated file with grey and only warn:
    // a truncated file is refused instead, even one that lacks only its end
    // marker (libjpeg reads ahead of the rows it hands out, so the two cannot
    // be told apart). Other warnings are ignored.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) on_error(info);
}

bool check_size(JDIMENSION width, JDIMENSION height, JpegErrors& errors) {
    std::string error;
    if (check_image_size(width, height, error)) return true;
    std::snprintf(errors.message, sizeof errors.message, "%s", error.c_str());
    return false;
}

bool read_jpeg(jpeg_decompress_struct& info, JpegErrors& errors, const uint8_t* data, size_t size,
               DecodedImage& image, std::vector<uint8_t>& row) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!check_size(info.image_width, info.image_height, errors)) return false;

    bool cmyk = false;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE: info.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default: info.out_color_space = JCS_RGB; break;
    }
    jpeg_start_decompress(&info);
    const uint32_t width = info.output_width;
    const uint32_t height = info.output_height;
    const uint32_t bpp = cmyk ? 3 : uint32_t(info.output_components);
    image.width = width;
    image.height = height;
    image.bytes_per_pixel = bpp;
    image.pixels.resize(size_t(width) * height * bpp);
    if (cmyk) row.resize(size_t(width) * 4);
    while (info.output_scanline < height) {
        uint8_t* target = image.pixels.data() + size_t(height - 1 - info.output_scanline) * width * bpp;
        JSAMPROW rows[1] = {cmyk ? row.data() : target};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) {
            std::snprintf(errors.message, sizeof errors.message, "the data ends early");
            return false;
        }
        if (cmyk) cmyk_to_rgb(row.data(), target, width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

JpgFormat detect_jpg_format(const uint8_t* data, size_t size) {
    if (!data) return JpgFormat::kUnknown;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return JpgFormat::kJpeg;
    if (size >= sizeof kJp2Signature && std::memcmp(data, kJp2Signature, sizeof kJp2Signature) == 0)
        return JpgFormat::kJp2;
    if (size >= sizeof kCodestreamStart && std::memcmp(data, kCodestreamStart, sizeof kCodestreamStart) == 0)
        return JpgFormat::kCodestream;
    return JpgFormat::kUnknown;
}

bool decode_jpg(const uint8_t* data, size_t size, DecodedImage& image, std::string& error) {
    switch (detect_jpg_format(data, size)) {
    case JpgFormat::kJpeg: return decode_jpeg(data, size, image, error);
    case JpgFormat::kJp2: return decode_jpeg2000(data, size, true, image, error);
    case JpgFormat::kCodestream: return decode_jpeg2000(data, size, false, image, error);
    case JpgFormat::kUnknown: break;
    }
    image = DecodedImage();
    error = "not a JPEG, JP2 or JPEG 2000 code stream (unknown magic bytes)";
    return false;
}

bool decode_jpeg(const uint8_t* data, size_t size, DecodedImage& image, std::string& error) {
    image = DecodedImage();
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_error;
    errors.manager.emit_message = on_message;
    std::vector<uint8_t> row;
    bool ok = false;
    try {
        ok = read_jpeg(info, errors, data, size, image, row);
    } catch (const std::bad_alloc&) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
    }
    jpeg_destroy_decompress(&info);
    if (!ok) {
        error = string_printf("JPEG: %s", errors.message);
        image = DecodedImage();
    }
    return ok;
}

void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, size_t pixels, bool inverted) {
    for (size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        // Amounts of light left: 255 - ink, or the stored value when inverted.
        const uint32_t k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t light = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = uint8_t((light * k + 127) / 255);
        }
    }
}

}  // namespace vistrada
