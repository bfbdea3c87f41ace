// Reads a video file back through FFmpeg for the capture tests: every
// picture as RGB with its time, and the sound's decoded length.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrada::testing {

struct DecodedVideo {
    std::string video_codec;  // FFmpeg's codec name, e.g. "h264"
    int width = 0, height = 0;
    double frame_rate = 0;     // the stream's average frame rate
    std::vector<double> frame_times;  // seconds, in presentation order
    std::vector<std::vector<uint8_t>> frames;  // RGB, top row first

    bool has_audio = false;
    std::string audio_codec;
    int sample_rate = 0, channels = 0;
    double audio_duration = 0;  // seconds, as the container gives the stream
    int64_t audio_samples = 0;  // decoded samples per channel: priming removed,
                                // the last frame's padding kept
    double audio_rms = 0;       // of all decoded samples, full scale 1

    std::array<int, 3> at(size_t frame, int x, int y_top) const {
        const size_t i = (size_t(y_top) * size_t(width) + size_t(x)) * 3;
        return {frames[frame][i], frames[frame][i + 1], frames[frame][i + 2]};
    }
};

// False (with `error`) when the file cannot be read or decoded.
bool decode_video(const std::string& path, DecodedVideo& video, std::string& error);

}  // namespace vistrada::testing
