/*
 * Turns compressed audio into device-rate frames ahead of time and mixes them out on request. Data
 * goes from the decoder through the resampler into pending_, then into the circular ring_, from
 * which mix_into takes it. A seek empties the ring at once and leaves the decoder's own move to
 * decode_loop, which sleeps on wake_ until there is a seek, room to fill or a request to quit.
 */
#include "sound/sound_stream.h"

#include <algorithm>

namespace vistrada::sound {

namespace {

constexpr size_t kDecodeChunkFrames = 4096;

}  // namespace

// The decoder must already be open, since its rate sets up the resampler. The thread starts last,
// when the ring it fills has its size.
SoundStream::SoundStream(std::unique_ptr<Mp3Decoder> decoder, int rate)
    : decoder_(std::move(decoder)),
      resampler_(decoder_->rate(), rate),
      rate_(rate),
      decoder_rate_(decoder_->rate()),
      ring_frames_(static_cast<size_t>(rate)) {
    ring_.resize(ring_frames_ * 2);
    thread_ = std::thread([this] { decode_loop(); });
}

SoundStream::~SoundStream() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SoundStream::decode_loop() {
    std::vector<int16_t> chunk(kDecodeChunkFrames * 2);
    std::unique_lock lock(mutex_);
    while (true) {
        // pending_taken_ counts frames and pending_.size() counts samples, two per frame. Only
        // this thread changes either, so the result still holds after the wait.
        const bool has_pending = pending_taken_ * 2 < pending_.size();
        wake_.wait(lock, [&] { return quit_ || seek_pending_ || (ring_free() > 0 && (has_pending || !input_done_)); });
        if (quit_) return;
        if (seek_pending_) {
            seek_pending_ = false;
            // Counted at the decoder's rate, not the device's: 1500 ms at 44100 Hz is frame 66150.
            const int64_t frame = seek_ms_ * decoder_rate_ / 1000;
            pending_.clear();
            pending_taken_ = 0;
            input_done_ = false;
            lock.unlock();
            resampler_.clear();
            decoder_->seek(frame);
            lock.lock();
            continue;
        }
        if (has_pending) {
            // Into the ring, as much as fits.
            const size_t count = std::min(ring_free(), pending_.size() / 2 - pending_taken_);
            // With a ring of 48000 frames, read_ at 47000 and 3000 ready, writing starts at frame
            // 2000.
            size_t write = (read_ + ready_) % ring_frames_;
            for (size_t i = 0; i < count; ++i) {
                ring_[write * 2] = pending_[(pending_taken_ + i) * 2];
                ring_[write * 2 + 1] = pending_[(pending_taken_ + i) * 2 + 1];
                write = write + 1 == ring_frames_ ? 0 : write + 1;
            }
            ready_ += count;
            pending_taken_ += count;
            continue;
        }
        // Remembered before unlocking, so that a seek during the decode shows as a changed number
        // and the old frames never reach the emptied ring.
        const uint64_t generation = generation_;
        lock.unlock();
        pending_.clear();
        pending_taken_ = 0;
        const size_t decoded = decoder_->read(chunk.data(), kDecodeChunkFrames);
        if (decoded > 0) {
            resampler_.put(chunk.data(), decoded);
        } else {
            resampler_.flush();
        }
        resampler_.take_all(pending_);
        lock.lock();
        if (generation != generation_) {  // a seek came in meanwhile
            pending_.clear();
            continue;
        }
        if (decoded == 0) input_done_ = true;
    }
}

void SoundStream::seek(int milliseconds) {
    {
        std::lock_guard lock(mutex_);
        const int64_t ms = std::max(milliseconds, 0);
        // Rounded up, so that the position reads back as the time set (a
        // frame rounded down would read one millisecond early).
        const int64_t frame = (ms * rate_ + 999) / 1000;
        read_ = 0;
        ready_ = 0;
        seek_pending_ = true;
        seek_ms_ = ms;
        ++generation_;
        // At 44100 Hz, 1 ms gives frame 45, which position_ms turns back into 1; frame 44 would
        // give 0.
        handed_ = frame;
        handed_before_buffer_ = frame;
        buffer_seen_ = false;
        reported_ = frame;
    }
    wake_.notify_all();
}

int SoundStream::position_ms() {
    std::lock_guard lock(mutex_);
    int64_t frames = handed_;
    if (playing_ && buffer_seen_) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - buffer_time_).count();
        const int64_t moved = static_cast<int64_t>(std::max(elapsed, 0.0) * rate_);
        // At 48000 Hz, with 4800 frames handed before a buffer of 480, 5 ms later gives 5040
        // frames, or 105 ms; the cap is 5280, or 110 ms.
        frames = std::min(handed_before_buffer_ + moved, handed_);
    }
    reported_ = std::max(reported_, frames);
    return static_cast<int>(reported_ * 1000 / rate_);
}

void SoundStream::set_playing(bool playing) {
    std::lock_guard lock(mutex_);
    playing_ = playing;
    // A stopped stream reports what it handed; a restarted one moves on
    // from there with the next device buffer.
    buffer_seen_ = false;
}

bool SoundStream::playing() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

int SoundStream::mix_into(int32_t* mix, int frames, float left_gain, float right_gain, Clock::time_point now) {
    int handed = 0;
    {
        std::lock_guard lock(mutex_);
        if (!playing_) return 0;
        handed = static_cast<int>(std::min<size_t>(static_cast<size_t>(frames), ready_));
        size_t index = read_;
        for (int i = 0; i < handed; ++i) {
            mix[i * 2] += static_cast<int32_t>(ring_[index * 2] * left_gain);
            mix[i * 2 + 1] += static_cast<int32_t>(ring_[index * 2 + 1] * right_gain);
            index = index + 1 == ring_frames_ ? 0 : index + 1;
        }
        read_ = index;
        ready_ -= static_cast<size_t>(handed);
        // Saved before handed_ grows, so the two span exactly this buffer. When nothing was ready
        // they are equal and the position stands still.
        handed_before_buffer_ = handed_;
        handed_ += handed;
        buffer_time_ = now;
        buffer_seen_ = true;
    }
    // Frames taken make room in the ring, which the decoder thread may be waiting for.
    wake_.notify_all();
    return handed;
}

}  // namespace vistrada::sound
