// The sound module "fmod.so": the twelve FSOUND entry points, exported with
// C linkage under their plain names.
//
//   Module state   - the device, its channels and the open streams
//   Mixing         - the audio thread's view: channels -> device buffer
//   Entry points   - init/close/error, streams, channels
//
// Calls come from one thread (the player's); a mutex keeps them whole
// anyway. The audio thread reads the channel table only under the device
// lock, so every change to it takes that lock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "sound/audio_output.h"
#include "sound/fsound.h"
#include "sound/mp3_decoder.h"
#include "sound/sound_stream.h"

// Default visibility keeps the entry points in the library's dynamic symbol table even when the
// rest is built with hidden visibility.
#define FSOUND_EXPORT extern "C" __attribute__((visibility("default")))

namespace vistrada::sound {

namespace {

// ============================================================================
// Module state
// ============================================================================

constexpr int kDeviceBufferFrames = 1024;
// Upper limit for the table size that FSOUND_Init accepts.
constexpr int kMaxChannels = 1024;

// One slot of the channel table. A null stream marks it free; the pointer is borrowed from
// Module::streams, so a stream must be detached before it is destroyed.
struct Channel {
    SoundStream* stream = nullptr;
    int pan = fsound::kPanCentre;
};

// All state behind the entry points. The streams vector owns the streams and channels only point
// at them. Where both locks are needed, the mutex is taken first and the device lock second; the
// audio thread never takes the mutex, so the two cannot wait on each other.
struct Module {
    std::mutex mutex;
    bool initialised = false;
    int rate = 0;
    int output_type = -1;  // remembered; SDL picks the driver
    int buffer_ms = 0;     // 0: the default device buffer
    AudioOutput output;
    std::vector<Channel> channels;  // read by the audio thread under the device lock
    std::vector<std::unique_ptr<SoundStream>> streams;
    // Kept between callbacks so its memory is reused.
    std::vector<int32_t> mix;  // audio thread only

    ~Module();  // closes the device before the streams go
};

// Built on the first call and destroyed at exit, when the destructor closes a device that is still
// open.
Module& module() {
    static Module instance;
    return instance;
}

// Atomic because FSOUND_GetError reads it without taking the mutex. A later success does not reset
// it, except in FSOUND_Init.
std::atomic<int> last_error{fsound::kErrNone};

// Used as "return fail(code), value": the comma operator stores the code first and then yields the
// value to return.
void fail(int code) { last_error.store(code); }

// The handle is only compared with the open streams, never dereferenced, so a null or already
// closed handle that matches none simply gives nullptr.
SoundStream* find_stream(Module& state, FSOUND_STREAM* handle) {
    for (const auto& stream : state.streams)
        if (reinterpret_cast<FSOUND_STREAM*>(stream.get()) == handle) return stream.get();
    return nullptr;
}

// Gains for a pan of 0 (left) .. 255 (right); the centre and the stereo
// pass-through leave both sides whole.
void pan_gains(int pan, float& left, float& right) {
    if (pan < 0) {
        left = right = 1.0f;
        return;
    }
    // One side stays whole while the other fades. Pan 64 gives left 191/127, capped at 1, and
    // right 64/128 = 0.5; pan 192 gives left 63/127, about 0.5, and right 1. The divisors differ
    // so that pan 128 gives exactly 1 on both sides.
    left = std::min(1.0f, static_cast<float>(255 - pan) / 127.0f);
    right = std::min(1.0f, static_cast<float>(pan) / 128.0f);
}

// ============================================================================
// Mixing
// ============================================================================

void mix_channels(void* user, int16_t* out, int frames) {
    // SDL holds the device lock while this callback runs, which is what makes AudioLock in the
    // entry points enough to protect the channel table.
    Module& state = *static_cast<Module*>(user);
    // Read once, so every channel is mixed against the same moment.
    const auto now = SoundStream::Clock::now();
    // Two values per frame, all zeroed, so a buffer with no playing channel comes out as silence.
    state.mix.assign(static_cast<size_t>(frames) * 2, 0);
    for (const Channel& channel : state.channels) {
        if (!channel.stream) continue;
        float left = 1.0f, right = 1.0f;
        pan_gains(channel.pan, left, right);
        channel.stream->mix_into(state.mix.data(), frames, left, right, now);
    }
    // Limited only after all channels are summed. 30000 + 10000 - 20000 passes unclipped as 20000,
    // while 30000 + 10000 alone becomes 32767; a plain cast would wrap it to a negative sample.
    for (size_t i = 0; i < state.mix.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(state.mix[i], -32768, 32767));
}

// Takes a stream off every channel (device lock held by the caller).
void detach(Module& state, SoundStream* stream) {
    // Leaves the stream's playing flag and the channel's pan alone; callers set the flag where
    // they need to.
    for (Channel& channel : state.channels)
        if (channel.stream == stream) channel.stream = nullptr;
}

void shut_down(Module& state) {
    // Must come first: until the audio thread has stopped, it may still follow channel pointers
    // into the streams freed below. The rate, output type and buffer length survive, so a later
    // FSOUND_Init uses the same buffer setting.
    state.output.close();  // the audio thread has stopped once this returns
    state.channels.clear();
    state.streams.clear();
    state.initialised = false;
}

// Without this call members would be destroyed in reverse order of declaration, the streams before
// the output, while the device could still be mixing them.
Module::~Module() { shut_down(*this); }

}  // namespace

}  // namespace vistrada::sound

using namespace vistrada;
using namespace vistrada::sound;

// ============================================================================
// Entry points: device
// ============================================================================

FSOUND_EXPORT signed char FSOUND_API FSOUND_Init(int mix_rate, int max_channels, unsigned int flags) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    if (state.initialised) return fail(fsound::kErrBusy), 0;
    if (mix_rate < 4000 || mix_rate > 192000 || max_channels < 1 || max_channels > kMaxChannels)
        return fail(fsound::kErrInvalidParam), 0;
    int buffer_frames = kDeviceBufferFrames;
    // 50 ms at 44100 Hz is 2205 frames, which doubling from 256 rounds up to 4096. The limits on
    // both inputs keep the product at 384000000 or less, within int, and the cap of 32768 still
    // fits SDL's 16-bit sample count.
    if (state.buffer_ms > 0) {
        // SDL wants a power of two.
        const int wanted = std::clamp(state.buffer_ms * mix_rate / 1000, 256, 32768);
        buffer_frames = 256;
        while (buffer_frames < wanted) buffer_frames *= 2;
    }
    // The table is filled before the device opens because open also starts playback, and the
    // callback may read the channels before open returns.
    state.channels.assign(static_cast<size_t>(max_channels), Channel{});
    state.rate = mix_rate;
    std::string error;
    if (!state.output.open(mix_rate, buffer_frames, mix_channels, &state, error)) {
        // Returns the module to its uninitialised shape, so FSOUND_Init can be tried again.
        state.channels.clear();
        return fail(fsound::kErrInit), 0;
    }
    state.initialised = true;
    fail(fsound::kErrNone);
    return 1;
}

FSOUND_EXPORT void FSOUND_API FSOUND_Close() {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    // Frees every open stream too, so handles given out earlier are no longer found. Calling it
    // when nothing is open does no harm.
    shut_down(state);
}

FSOUND_EXPORT int FSOUND_API FSOUND_GetError() { return last_error.load(); }

FSOUND_EXPORT signed char FSOUND_API FSOUND_SetOutput(int output_type) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    if (state.initialised) return fail(fsound::kErrBusy), 0;
    state.output_type = output_type;
    return 1;
}

FSOUND_EXPORT signed char FSOUND_API FSOUND_SetBufferSize(int milliseconds) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    if (state.initialised) return fail(fsound::kErrBusy), 0;
    // Zero is allowed and brings back the default device buffer.
    if (milliseconds < 0 || milliseconds > 2000) return fail(fsound::kErrInvalidParam), 0;
    state.buffer_ms = milliseconds;
    return 1;
}

// ============================================================================
// Entry points: streams
// ============================================================================

FSOUND_EXPORT FSOUND_STREAM* FSOUND_API FSOUND_Stream_Open(const char* name_or_data, unsigned int mode, int offset,
                                                           int length) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    if (!state.initialised) return fail(fsound::kErrUninitialized), nullptr;
    if (!name_or_data || offset < 0 || length < 0) return fail(fsound::kErrInvalidParam), nullptr;
    auto decoder = std::make_unique<Mp3Decoder>();
    int result;
    if (mode & fsound::kLoadMemory) {
        if (offset > length) return fail(fsound::kErrInvalidParam), nullptr;
        // The stream keeps its own copy: the caller's block may go.
        const auto* bytes = reinterpret_cast<const uint8_t*>(name_or_data);
        // For memory input, length marks the end of the block counted from its start, not the
        // bytes after offset: offset 100 with length 1000 copies 900 bytes.
        result = decoder->open_memory(std::vector<uint8_t>(bytes + offset, bytes + length));
    } else {
        result = decoder->open_file(name_or_data, offset, length);
    }
    if (result != fsound::kErrNone) return fail(result), nullptr;
    // Needs no device lock, since the audio thread reads the channel table and not this vector.
    // Growth moves only the owning pointers; the streams stay where they are, so existing handles
    // remain valid.
    state.streams.push_back(std::make_unique<SoundStream>(std::move(decoder), state.rate));
    return reinterpret_cast<FSOUND_STREAM*>(state.streams.back().get());
}

FSOUND_EXPORT signed char FSOUND_API FSOUND_Stream_Close(FSOUND_STREAM* handle) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    SoundStream* stream = find_stream(state, handle);
    if (!stream) return fail(fsound::kErrInvalidParam), 0;
    {
        // The inner scope releases the device lock before the stream is destroyed. Once detached,
        // the stream is out of the mixer's reach, so freeing it need not hold up the audio thread.
        AudioLock audio(state.output);
        detach(state, stream);
    }
    std::erase_if(state.streams, [stream](const auto& open) { return open.get() == stream; });
    return 1;
}

FSOUND_EXPORT int FSOUND_API FSOUND_Stream_Play(int channel, FSOUND_STREAM* handle) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    if (!state.initialised) return fail(fsound::kErrUninitialized), -1;
    SoundStream* stream = find_stream(state, handle);
    if (!stream || channel < fsound::kFreeChannel || channel >= static_cast<int>(state.channels.size()))
        return fail(fsound::kErrInvalidParam), -1;
    AudioLock audio(state.output);
    // A stream plays on one channel at a time: playing it again moves it.
    detach(state, stream);
    // The search comes after detach, so the stream's own former channel counts as free and
    // replaying works even with a single channel. The lowest free index wins. Allocation can
    // therefore fail only for a stream that was on no channel.
    if (channel == fsound::kFreeChannel) {
        const auto free = std::find_if(state.channels.begin(), state.channels.end(),
                                       [](const Channel& candidate) { return !candidate.stream; });
        if (free == state.channels.end()) return fail(fsound::kErrChannelAlloc), -1;
        channel = static_cast<int>(free - state.channels.begin());
    }
    Channel& target = state.channels[static_cast<size_t>(channel)];
    // A different stream already on this channel is displaced: it is marked as not playing but
    // stays open.
    if (target.stream) target.stream->set_playing(false);
    // Each play starts at the centre, so a pan set beforehand is lost; FSOUND_SetPan has to follow
    // the play call.
    target = Channel{stream, fsound::kPanCentre};
    stream->set_playing(true);
    return channel;
}

FSOUND_EXPORT signed char FSOUND_API FSOUND_Stream_Stop(FSOUND_STREAM* handle) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    SoundStream* stream = find_stream(state, handle);
    if (!stream) return fail(fsound::kErrInvalidParam), 0;
    // Detaching and clearing the flag happen under one lock, so no buffer is mixed between them.
    // Stopping a stream that is on no channel also succeeds.
    AudioLock audio(state.output);
    detach(state, stream);
    stream->set_playing(false);
    return 1;
}

FSOUND_EXPORT signed char FSOUND_API FSOUND_Stream_SetTime(FSOUND_STREAM* handle, int milliseconds) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    SoundStream* stream = find_stream(state, handle);
    if (!stream || milliseconds < 0) return fail(fsound::kErrInvalidParam), 0;
    stream->seek(milliseconds);
    return 1;
}

FSOUND_EXPORT int FSOUND_API FSOUND_Stream_GetTime(FSOUND_STREAM* handle) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    SoundStream* stream = find_stream(state, handle);
    // 0 is also a genuine position; a bad handle additionally records kErrInvalidParam.
    if (!stream) return fail(fsound::kErrInvalidParam), 0;
    return stream->position_ms();
}

// ============================================================================
// Entry points: channels
// ============================================================================

FSOUND_EXPORT signed char FSOUND_API FSOUND_SetPan(int channel, int pan) {
    Module& state = module();
    std::lock_guard lock(state.mutex);
    if (!state.initialised) return fail(fsound::kErrUninitialized), 0;
    if (pan < fsound::kStereoPan || pan > 255) return fail(fsound::kErrInvalidParam), 0;
    AudioLock audio(state.output);
    // Tested ahead of the index check, so this special value need not be a valid index. It reaches
    // free channels as well, though a later play resets their pan.
    if (channel == fsound::kAllChannels) {
        for (Channel& each : state.channels) each.pan = pan;
        return 1;
    }
    if (channel < 0 || channel >= static_cast<int>(state.channels.size())) return fail(fsound::kErrInvalidParam), 0;
    state.channels[static_cast<size_t>(channel)].pan = pan;
    return 1;
}

// The exported functions must have exactly the binding's types.
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Close), fsound::StreamCloseFn>);
// With C linkage the symbol name carries no types, so a signature that drifts from the binding
// would still link and go wrong only when called. These checks stop the build instead.
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Open), fsound::StreamOpenFn>);
static_assert(std::is_same_v<decltype(&FSOUND_GetError), fsound::GetErrorFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Init), fsound::InitFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Close), fsound::CloseFn>);
static_assert(std::is_same_v<decltype(&FSOUND_SetOutput), fsound::SetOutputFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Play), fsound::StreamPlayFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_SetTime), fsound::StreamSetTimeFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_GetTime), fsound::StreamGetTimeFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Stop), fsound::StreamStopFn>);
static_assert(std::is_same_v<decltype(&FSOUND_SetPan), fsound::SetPanFn>);
static_assert(std::is_same_v<decltype(&FSOUND_SetBufferSize), fsound::SetBufferSizeFn>);
