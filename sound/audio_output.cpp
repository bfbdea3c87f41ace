// The module's only SDL user.
#include "sound/audio_output.h"

#include <SDL.h>

namespace vistrada::sound {

namespace {

struct CallbackTarget {
    AudioOutput::Mixer mixer;
    void* user;
};

// One device per module; its callback target lives as long as it does.
CallbackTarget target;

void SDLCALL fill_buffer(void* user, Uint8* stream, int length) {
    const auto* call = static_cast<const CallbackTarget*>(user);
    call->mixer(call->user, reinterpret_cast<int16_t*>(stream), length / static_cast<int>(2 * sizeof(int16_t)));
}

}  // namespace

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(int rate, int buffer_frames, Mixer mixer, void* user, std::string& error) {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    subsystem_ = true;
    target = {mixer, user};
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(buffer_frames);
    wanted.callback = fill_buffer;
    wanted.userdata = &target;
    // No allowed changes: SDL converts to whatever the hardware wants, so
    // the mixer always works at `rate` in stereo 16 bit.
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        close();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

void AudioOutput::lock() {
    if (device_ != 0) SDL_LockAudioDevice(device_);
}

void AudioOutput::unlock() {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

}  // namespace vistrada::sound
