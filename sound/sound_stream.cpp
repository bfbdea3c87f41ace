#include "sound/sound_stream.h"

#include <algorithm>

namespace vistrada::sound {

namespace {

constexpr size_t kDecodeChunkFrames = 4096;

}  // namespace

SoundStream::SoundStream(std::unique_ptr<Mp3Decoder> decoder, int rate)
    : decoder_(std::move(decoder)), rate_(rate), ring_frames_(static_cast<size_t>(rate)) {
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
        wake_.wait(lock, [this] {
            return quit_ || seek_pending_ || (!end_of_data_ && ring_frames_ - ready_ >= kDecodeChunkFrames);
        });
        if (quit_) return;
        const uint64_t generation = generation_;
        if (seek_pending_) {
            seek_pending_ = false;
            const int64_t frame = seek_frame_;
            lock.unlock();
            decoder_->seek(frame);
            lock.lock();
            continue;
        }
        lock.unlock();
        const size_t decoded = decoder_->read(chunk.data(), kDecodeChunkFrames);
        lock.lock();
        if (generation != generation_) continue;  // a seek came in meanwhile
        if (decoded == 0) {
            end_of_data_ = true;
            continue;
        }
        size_t write = (read_ + ready_) % ring_frames_;
        for (size_t i = 0; i < decoded; ++i) {
            ring_[write * 2] = chunk[i * 2];
            ring_[write * 2 + 1] = chunk[i * 2 + 1];
            write = write + 1 == ring_frames_ ? 0 : write + 1;
        }
        ready_ += decoded;
    }
}

void SoundStream::seek(int milliseconds) {
    {
        std::lock_guard lock(mutex_);
        const int64_t frame = static_cast<int64_t>(std::max(milliseconds, 0)) * rate_ / 1000;
        read_ = 0;
        ready_ = 0;
        end_of_data_ = false;
        seek_pending_ = true;
        seek_frame_ = frame;
        ++generation_;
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
        handed_before_buffer_ = handed_;
        handed_ += handed;
        buffer_time_ = now;
        buffer_seen_ = true;
    }
    wake_.notify_all();
    return handed;
}

}  // namespace vistrada::sound
