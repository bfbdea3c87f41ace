// Writing a video file with FFmpeg's libraries: RGB frames encoded as H.264
// (or another video encoder), and optionally an MP3 soundtrack decoded and
// encoded again as AAC, muxed into a container chosen by the file's name
// (.mp4, .mkv, .mov, ...).
//
//   VideoWriter writer;
//   if (!writer.open("out.mp4", settings, mp3_bytes, error)) ...
//   for each frame: writer.add_frame(rgb, error)   // RGB, top row first
//   writer.finish(error);
//
// Frame N is shown at N / fps seconds. The sound runs from 0 and is cut at
// the end of the last frame; a shorter soundtrack simply ends early. A writer
// destroyed before `finish` removes the half-written file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vistrada::platform {

struct VideoSettings {
    int width = 0;   // even, for 4:2:0 chroma
    int height = 0;
    int fps = 30;    // 1 .. 1000
    // An FFmpeg video encoder's name ("libx264", "mpeg4", ...). Empty: libx264,
    // else another H.264 encoder that opens, else mpeg4.
    std::string encoder;
    int crf = 18;    // libx264's constant rate factor (0 lossless .. 51)
};

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Creates the file. `music` holds the bytes of an MP3 file, or is empty
    // for a video without sound. False with `error` set when the file cannot
    // be written, the settings are wrong, no encoder fits or the music cannot
    // be decoded.
    bool open(const std::string& path, const VideoSettings& settings, std::span<const uint8_t> music,
              std::string& error);
    // One frame of width x height RGB pixels, top row first.
    bool add_frame(std::span<const uint8_t> rgb, std::string& error);
    // Drains the encoders and closes the file.
    bool finish(std::string& error);

    // After open: the video encoder in use, and what the user should know
    // about how it was chosen (empty when libx264 or the asked one was used).
    std::string encoder_name() const;
    const std::string& encoder_note() const;
    bool has_audio() const;
    int64_t frames_written() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The names of the H.264 encoders this FFmpeg has, and whether mpeg4 is
// there, for messages.
std::vector<std::string> available_video_encoders();

}  // namespace vistrada::platform
