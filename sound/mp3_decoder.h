// MP3 decoding for the sound module: MPEG-1/2/2.5 layer III (and I/II),
// mono or stereo, CBR or VBR, any common sample rate, ID3 tags skipped.
// Delivers interleaved signed 16-bit stereo (mono is doubled) at the
// stream's own rate, without the encoder's delay and padding when the stream
// says how long they are. Resampling is the caller's: mpg123's own resampler
// walks every frame a stream's header claims, which a hostile header makes
// billions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vistrada::sound {

class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Open a stream; the result is 0 or an FSOUND error code: not an MP3
    // stream (no decodable frame) is kErrFileFormat, a missing file
    // kErrFileNotFound, an unreadable one kErrFileBad.
    int open_memory(std::vector<uint8_t> data);
    // `length` 0 means "to the end of the file".
    int open_file(const char* path, int64_t offset, int64_t length);

    // The stream's sample rate (from its first frame).
    int rate() const;
    // Decodes up to `frames` stereo frames into `out`; 0 at the end of the
    // stream (or at a point the decoder cannot get past, such as a change of
    // sample rate).
    size_t read(int16_t* out, size_t frames);
    // Continues decoding at frame `frame` (past the end: at the end).
    bool seek(int64_t frame);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vistrada::sound
