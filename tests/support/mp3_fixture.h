// MP3 test fixtures, encoded at test time with LAME: a sine tone of known
// length in the chosen layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrada::testing {

struct ToneSpec {
    int sample_rate = 44100;  // 8000 .. 48000: MPEG-1, 2 or 2.5 follows from it
    int channels = 2;
    double seconds = 1.0;
    double frequency = 440.0;
    bool vbr = false;
    int bitrate = 128;        // kbit/s, for constant bit rate; a frame must hold
                              // the LAME tag (which tells the encoder delay)
    std::string id3_title;    // non-empty: ID3v2 tag in front, ID3v1 at the end
};

std::vector<uint8_t> make_mp3(const ToneSpec& spec);

}  // namespace vistrada::testing
