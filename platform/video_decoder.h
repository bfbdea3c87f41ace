// Decoding the video stream of an AVI file held in memory, frame by frame at
// any time, into RGB pictures. FFmpeg does the work; nothing of it shows here.
//
// Opening indexes every video frame of the file (its presentation time and
// whether it is a key frame) without decoding it, so that the frame shown at
// any time can be found at once and decoded from the key frame before it.
// Playing forward decodes one frame after the other; a jump back or far ahead
// seeks. Whatever the order of the requests, the picture for a time is the
// same.
//
// The decoder reads only the bytes it was given and allocates in proportion
// to the picture size (at most kMaxDimension on each side) and the number of
// frames (at most kMaxFrames): corrupt, truncated or hostile files fail
// cleanly in `open`, or keep the last good picture when a later frame is
// damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vistrada::platform {

class VideoDecoder {
public:
    static constexpr int kMaxDimension = 4096;
    static constexpr int kMaxFrames = 1 << 20;

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens an AVI file whose bytes stay owned by the caller and must outlive
    // the decoder (or the next `open`/`close`), and decodes its first frame.
    // False, with `error()` saying why, when the data is no AVI file, has no
    // video stream that can be decoded, or exceeds the limits.
    bool open(const uint8_t* data, size_t size);
    void close();
    bool is_open() const;
    const std::string& error() const { return error_; }

    // ---- What the file holds (0 or empty while closed) ----
    int width() const;
    int height() const;
    int frame_count() const;
    double duration() const;  // seconds, from the first frame to the end of the last
    double frames_per_second() const;
    const char* codec_name() const;

    // The frame shown at a time in seconds from the file's start: the last
    // frame that starts at or before it; the first frame before the start,
    // the last frame after the end.
    int frame_at(double seconds) const;
    // Makes the frame shown at that time the current picture; true when the
    // picture changed. A frame that cannot be decoded keeps the previous
    // picture.
    bool show_time(double seconds);
    // The index of the frame whose picture is current (-1 before any).
    int current_frame() const;

    // Converts the current picture to RGB (3 bytes per pixel, no row
    // padding) scaled to width x height, bottom row first. False without a
    // picture or when the conversion is impossible.
    bool read_rgb(uint8_t* destination, int width, int height);

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string error_;
};

}  // namespace vistrada::platform
