// libFuzzer target: any byte string opened as a music stream must open or be
// refused; what opens decodes (a few seconds at most), seeks and decodes
// again without crashing, hanging or reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/mp3_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistrada::sound::Mp3Decoder decoder;
    if (decoder.open_memory(std::vector<uint8_t>(data, data + size), 44100) != 0) return 0;
    std::vector<int16_t> chunk(4096 * 2);
    for (int i = 0; i < 64 && decoder.read(chunk.data(), 4096) > 0; ++i) {
    }
    decoder.seek(22050);
    decoder.read(chunk.data(), 4096);
    return 0;
}
