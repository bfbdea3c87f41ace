// libFuzzer target: any byte string handed to the AVI video decoder must open
// or be refused with an error, never crash, hang, read out of bounds or
// allocate without bound. What opens is played as the "VLM AVI Video"
// importer plays it: frames at a few times, forwards and back, each
// converted to a small RGB picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistrada::platform::VideoDecoder decoder;
    if (!decoder.open(data, size)) {
        if (decoder.error().empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    std::vector<uint8_t> rgb(32 * 32 * 3);
    const double length = decoder.duration();
    for (const double fraction : {0.0, 0.5, 1.0, 0.25, 2.0}) {
        decoder.show_time(length * fraction);
        decoder.read_rgb(rgb.data(), 32, 32);
    }
    return 0;
}
