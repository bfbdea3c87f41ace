// The sound module's audio device: interleaved signed 16-bit stereo at one
// rate, filled by a mixing function on the device's own thread.
#pragma once

#include <cstdint>
#include <string>

namespace vistrada::sound {

class AudioOutput {
public:
    // Called on the audio thread for every device buffer; must fill all
    // `frames` stereo frames.
    using Mixer = void (*)(void* user, int16_t* out, int frames);

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default device (the driver comes from SDL_AUDIODRIVER, as SDL
    // reads it) and starts calling `mixer`; false with `error` set when there
    // is no device to open.
    bool open(int rate, int buffer_frames, Mixer mixer, void* user, std::string& error);
    void close();
    bool is_open() const { return device_ != 0; }

    // Keeps the mixer from running while the caller changes what it reads.
    void lock();
    void unlock();

private:
    uint32_t device_ = 0;
    bool subsystem_ = false;
};

// Scoped AudioOutput::lock.
class AudioLock {
public:
    explicit AudioLock(AudioOutput& output) : output_(output) { output_.lock(); }
    ~AudioLock() { output_.unlock(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    AudioOutput& output_;
};

}  // namespace vistrada::sound
