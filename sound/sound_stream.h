// One open music stream of the sound module: a decoder thread that keeps up
// to a second of PCM at the device's rate ready ahead of the device, and the
// position the device has reached.
//
// Threads: the API thread opens, seeks, plays, stops and asks the position;
// the decoder thread decodes, converts the rate and fills the ring; the
// audio thread takes from the ring. The ring, the position and the
// requests to the decoder share one mutex, held only for copies and
// bookkeeping (never while decoding).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/mp3_decoder.h"
#include "sound/resampler.h"

namespace vistrada::sound {

class SoundStream {
public:
    using Clock = std::chrono::steady_clock;

    // `rate` is the device's; the decoder may have another.
    SoundStream(std::unique_ptr<Mp3Decoder> decoder, int rate);
    ~SoundStream();  // stops the decoder thread
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // ---- API thread ----
    // Moves the play position (and the decoder) to `milliseconds`.
    void seek(int milliseconds);
    // The position in milliseconds: the samples handed to the device, moved
    // on smoothly between two device buffers by the time since the last one,
    // never beyond what was handed and never backwards until the next seek.
    int position_ms();
    // While not playing, the device gets nothing from this stream and the
    // position stands still.
    void set_playing(bool playing);
    bool playing() const;

    // ---- Audio thread ----
    // Adds up to `frames` frames to `mix` (interleaved stereo), scaled by the
    // two gains; returns the frames handed over (fewer at the end of the
    // stream, or when the decoder has fallen behind).
    int mix_into(int32_t* mix, int frames, float left_gain, float right_gain, Clock::time_point now);

private:
    void decode_loop();
    size_t ring_free() const { return ring_frames_ - ready_; }

    // Decoder thread only.
    std::unique_ptr<Mp3Decoder> decoder_;
    Resampler resampler_;
    std::vector<int16_t> pending_;  // converted frames waiting for room in the ring
    size_t pending_taken_ = 0;      // frames of pending_ already in the ring
    bool input_done_ = false;       // the decoder reached the end (and the resampler was flushed)

    const int rate_;
    const int decoder_rate_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int16_t> ring_;  // interleaved stereo frames at the device's rate
    size_t ring_frames_;
    size_t read_ = 0;            // frame index of the oldest ready frame
    size_t ready_ = 0;           // frames ready
    bool quit_ = false;
    bool seek_pending_ = false;
    int64_t seek_ms_ = 0;
    uint64_t generation_ = 0;    // bumped by every seek: stale decodes are dropped
    bool playing_ = false;

    int64_t handed_ = 0;                  // frames handed to the device so far
    int64_t handed_before_buffer_ = 0;    // ... before the latest device buffer
    Clock::time_point buffer_time_{};     // when the latest buffer was taken
    bool buffer_seen_ = false;
    int64_t reported_ = 0;                // the latest position reported

    std::thread thread_;
};

}  // namespace vistrada::sound
