// PNG decoding for the PNG importer (libpng, full read API).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrada {

struct DecodedImage;

inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Decodes PNG data that follows the 8-byte signature (the importer keeps the
// file without it) into bottom-row-first pixels. Grey and grey+alpha images
// become RGB and RGBA (grey of 1, 2 or 4 bits is widened to 8 bits on the
// way), palette images RGB, or RGBA when the file has transparency; 16-bit
// channels stay 16-bit. Records the header's bit depth and colour type.
// False, with `error` saying why, on any libpng error (truncated or corrupt
// data), on an image beyond the size limits, or on a header whose pixels
// cannot fit in data that short (the most deflate can expand is 1032:1).
bool decode_png(const uint8_t* data, size_t size, DecodedImage& image, std::string& error);

}  // namespace vistrada
