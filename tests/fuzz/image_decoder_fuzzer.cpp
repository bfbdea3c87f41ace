// libFuzzer target: any byte string handed to the image decoders must decode
// or be refused with an error, never crash, hang, read out of bounds or
// allocate without bound. Data starting with the PNG signature goes to the
// PNG decoder (as the PNG importer keeps it, without the signature); anything
// else to the JPG/JPEG-2000 decoder, which picks JPEG, JP2 or a JPEG 2000
// code stream by the magic bytes. What decodes is rescaled to powers of two
// as the importers do.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "effects/decoded_image.h"
#include "effects/image_resample.h"
#include "effects/jpg_decoder.h"
#include "effects/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrada;
    DecodedImage image;
    std::string error;
    const bool png = size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
    const bool ok = png ? decode_png(data + sizeof kPngSignature, size - sizeof kPngSignature, image, error)
                        : decode_jpg(data, size, image, error);
    if (ok) {
        uint32_t width = 0, height = 0;
        rescale_to_power_of_two(image, width, height);
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
