// libFuzzer target: any byte string opened as a music stream must open or be
// refused; what opens decodes (a few seconds at most) and converts to the
// device's rate, seeks and decodes again without crashing, hanging or
// reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/mp3_decoder.h"
#include "sound/resampler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistrada::sound::Mp3Decoder decoder;
    if (decoder.open_memory(std::vector<uint8_t>(data, data + size)) != 0) return 0;
    vistrada::sound::Resampler resampler(decoder.rate(), 44100);
    std::vector<int16_t> chunk(4096 * 2);
    std::vector<int16_t> converted;
    for (int i = 0; i < 64; ++i) {
        const size_t frames = decoder.read(chunk.data(), 4096);
        if (frames == 0) break;
        resampler.put(chunk.data(), frames);
        converted.clear();
        resampler.take_all(converted);
    }
    resampler.flush();
    resampler.take_all(converted);
    decoder.seek(22050);
    decoder.read(chunk.data(), 4096);
    return 0;
}
