/*
 * Compresses a whole buffer of samples in memory in one go: configure LAME, encode, flush, close.
 * Failures reported by LAME are thrown after the encoder is closed.
 */
#include "demo/mp3_encoder.h"

#include <lame/lame.h>

#include <stdexcept>

namespace vistrada::demo {

std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& stereo, int sample_rate, int kilobits_per_second) {
    lame_global_flags* lame = lame_init();
    if (!lame) throw std::runtime_error("LAME cannot start");
    lame_set_in_samplerate(lame, sample_rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, kilobits_per_second);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("LAME refuses the parameters");
    }
    const int frames = int(stereo.size() / 2);
    // 1.25 bytes per frame plus 7200 is LAME's worst case for the encode call; the other 16384
    // bytes leave room for the flush, which appends to the same buffer.
    std::vector<uint8_t> mp3(size_t(1.25 * frames + 7200 + 16384));
    int written = lame_encode_buffer_interleaved(lame, const_cast<short*>(stereo.data()), frames, mp3.data(),
                                                 int(mp3.size()));
    if (written < 0) {
        lame_close(lame);
        throw std::runtime_error("LAME cannot encode");
    }
    // LAME holds back some input, so without the flush the end of the music would be missing.
    const int flushed = lame_encode_flush(lame, mp3.data() + written, int(mp3.size()) - written);
    lame_close(lame);
    if (flushed < 0) throw std::runtime_error("LAME cannot finish the stream");
    mp3.resize(size_t(written + flushed));
    return mp3;
}

}  // namespace vistrada::demo
