/*
 * Encodes a sine tone in memory with LAME and assembles a whole MP3 from the pieces. An optional
 * ID3v2 tag comes first, then the encoder's frames, then an optional ID3v1 tag. The settings are
 * made before lame_init_params, and the LAME tag frame is filled in after the flush, when the
 * totals are known.
 */
#include "tests/support/mp3_fixture.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vistrada::testing {

std::vector<uint8_t> make_mp3(const ToneSpec& spec) {
    lame_global_flags* flags = lame_init();
    if (!flags) throw std::runtime_error("lame_init failed");
    lame_set_in_samplerate(flags, spec.sample_rate);
    lame_set_out_samplerate(flags, spec.sample_rate);
    lame_set_num_channels(flags, spec.channels);
    lame_set_mode(flags, spec.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_quality(flags, 7);
    if (spec.vbr) {
        lame_set_VBR(flags, vbr_default);
        lame_set_VBR_quality(flags, 4);
    } else {
        lame_set_VBR(flags, vbr_off);
        lame_set_brate(flags, spec.bitrate);
    }
    // The Xing/LAME frame carries the encoder delay and padding, so a
    // decoder can give back exactly the samples that went in.
    lame_set_bWriteVbrTag(flags, 1);
    // The ID3 tags are placed by hand below, which makes the offset of the first MPEG frame known.
    // Left automatic, LAME would also write them into the encoded output.
    lame_set_write_id3tag_automatic(flags, 0);
    if (!spec.id3_title.empty()) {
        id3tag_init(flags);
        id3tag_add_v2(flags);
        id3tag_set_title(flags, spec.id3_title.c_str());
        id3tag_set_artist(flags, "Vistrada tests");
    }
    if (lame_init_params(flags) < 0) {
        lame_close(flags);
        throw std::runtime_error("lame_init_params failed");
    }

    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(1 << 16);
    if (!spec.id3_title.empty()) {
        const size_t size = lame_get_id3v2_tag(flags, buffer.data(), buffer.size());
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(size));
    }
    // The first frame LAME emits is a placeholder for its tag. It starts at 0 without a title,
    // otherwise right behind the ID3v2 tag.
    const size_t tag_frame_at = out.size();

    const int frames = static_cast<int>(std::lround(spec.seconds * spec.sample_rate));
    std::vector<short> pcm(static_cast<size_t>(frames) * static_cast<size_t>(spec.channels));
    for (int i = 0; i < frames; ++i) {
        const double value = std::sin(2.0 * M_PI * spec.frequency * i / spec.sample_rate) * 12000.0;
        for (int c = 0; c < spec.channels; ++c) pcm[static_cast<size_t>(i * spec.channels + c)] = static_cast<short>(value);
    }
    constexpr int kBlock = 4096;
    // The last block may be short: 44100 frames make ten blocks of 4096 and one of 3140.
    for (int start = 0; start < frames; start += kBlock) {
        const int count = std::min(kBlock, frames - start);
        short* block = pcm.data() + static_cast<size_t>(start * spec.channels);
        // Mono passes the same samples as left and right. The interleaved call would read two
        // samples per frame and run past the end of a mono buffer.
        const int written = spec.channels == 1
                                ? lame_encode_buffer(flags, block, block, count, buffer.data(), static_cast<int>(buffer.size()))
                                : lame_encode_buffer_interleaved(flags, block, count, buffer.data(), static_cast<int>(buffer.size()));
        if (written < 0) throw std::runtime_error("lame_encode_buffer failed");
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    const int flushed = lame_encode_flush(flags, buffer.data(), static_cast<int>(buffer.size()));
    if (flushed < 0) throw std::runtime_error("lame_encode_flush failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + flushed);

    // Overwrites the placeholder in place, so no later byte moves. A size of 0 means there is no
    // tag frame to write.
    const size_t tag_frame = lame_get_lametag_frame(flags, buffer.data(), buffer.size());
    if (tag_frame > 0 && tag_frame_at + tag_frame <= out.size())
        std::copy(buffer.begin(), buffer.begin() + static_cast<long>(tag_frame), out.begin() + static_cast<long>(tag_frame_at));
    if (!spec.id3_title.empty()) {
        const size_t size = lame_get_id3v1_tag(flags, buffer.data(), buffer.size());
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(size));
    }
    lame_close(flags);
    return out;
}

}  // namespace vistrada::testing
