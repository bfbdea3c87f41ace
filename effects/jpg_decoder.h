// Decoding for the JPG/JPEG-2000 importer: JPEG with libjpeg-turbo, JPEG 2000
// (JP2/JPX files and raw J2K/JPC/J2C code streams) with OpenJPEG, the format
// chosen by the data's magic bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrada {

struct DecodedImage;

enum class JpgFormat {
    kUnknown,
    kJpeg,        // FF D8 FF
    kJp2,         // the JP2 signature box (JP2 and JPX files)
    kCodestream,  // FF 4F FF 51: a raw JPEG 2000 code stream
};

JpgFormat detect_jpg_format(const uint8_t* data, size_t size);

// Decodes a whole JPEG or JPEG 2000 file into bottom-row-first pixels, one
// byte per sample of 8 bits or less (samples of fewer bits are widened to
// 0..255), more significant byte first for wider samples. Colour is converted
// to RGB: YCbCr (JPEG, sYCC and e-sYCC) and CMYK/YCCK; grey stays one
// channel. Bytes per pixel is the sum of the samples' bytes: 1 for grey, 3
// for RGB, 4 for RGBA. False, with `error` saying why, for an unknown
// format, a decoder error, truncated data, components of different sizes,
// or an image beyond the size limits (12-bit JPEG is refused by the 8-bit
// libjpeg).
bool decode_jpg(const uint8_t* data, size_t size, DecodedImage& image, std::string& error);

// The two decoders underneath, for data already known to be of their format.
bool decode_jpeg(const uint8_t* data, size_t size, DecodedImage& image, std::string& error);
bool decode_jpeg2000(const uint8_t* data, size_t size, bool jp2, DecodedImage& image, std::string& error);

// CMYK to RGB: each of R, G, B = (max - ink) x (max - black) / max, with
// inverted samples (as Adobe writes them) turned back first.
void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, size_t pixels, bool inverted);

}  // namespace vistrada
