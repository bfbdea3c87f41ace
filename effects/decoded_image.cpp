/*
 * Decides whether the dimensions of an image are acceptable and words the reason when they are
 * not.
 */
#include "effects/decoded_image.h"

#include "base/string_format.h"

namespace vistrada {

bool check_image_size(uint64_t width, uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = string_printf("the image is empty (%llux%llu)", static_cast<unsigned long long>(width),
                              static_cast<unsigned long long>(height));
        return false;
    }
    // The sides are tested first, so the product is formed from values up to 16384 and cannot
    // overflow. 16384 x 1024 is exactly the pixel limit and passes; 16384 x 1025 is refused.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
        error = string_printf("the image is too large (%llux%llu; at most %u pixels a side and %llu pixels)",
                              static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                              kMaxImageSide, static_cast<unsigned long long>(kMaxImagePixels));
        return false;
    }
    return true;
}

}  // namespace vistrada
