// Rescaling decoded images to power-of-two sizes for texturing.
#pragma once

#include <cstdint>

namespace vistrada {

struct DecodedImage;

// The power of two a dimension is rescaled to: with b the smallest power of
// two >= a, b / 2 when a - b / 2 < (b - a) / 2, else b. So a rounds down only
// when a < 2b/3: 640 -> 512, 480 -> 512, 700 -> 1024, 5 -> 8, 1 -> 1.
uint32_t power_of_two_size(uint32_t a);

// Bilinear filtering in 16.16 fixed point, for 8, 24 and 32 bits per pixel
// (1, 3 or 4 interleaved 8-bit channels); other pixel sizes are ignored. The
// two weights of each pass sum to 0xFFFF, not 0x10000, so every pass loses a
// level at full intensity: 255 becomes 254 across and 253 after both passes.
// Kept bit for bit: it is how the textures of stored documents look. A
// destination one pixel wide or high samples the first column or row.
void resample_image(int bits_per_pixel, const uint8_t* source, int source_width, int source_height,
                    uint8_t* destination, int destination_width, int destination_height);

// Rescales the image's pixels to power-of-two dimensions when they are not
// already and the pixel size is 1, 3 or 4 bytes; other images keep their
// size. Sets texture_width and texture_height to the final size.
void rescale_to_power_of_two(DecodedImage& image, uint32_t& texture_width, uint32_t& texture_height);

}  // namespace vistrada
