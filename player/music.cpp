/*
 * Runs the presentation's clock from one of two sources: the position of an open music stream, or
 * a 32-bit millisecond counter less a stored origin. Whether the device is ready and a stream is
 * open picks the source, and starting, reading, seeking, pausing and resuming all make that same
 * test, so they must stay in step. open_music settles the outcome and has to come before
 * start_clock, which sets the zero point. Stopping leaves the stream open; closing gives up the
 * stream and then the device.
 */
#include "player/music.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "player/sound_library.h"
#include "platform/debug_output.h"
#include "player/player_host.h"
#include "player/time_context.h"

namespace vistrada {

namespace {

// Indexed directly by error code, so the order is fixed: a text inserted or dropped in the middle
// shifts each one after it.
constexpr const char* kErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};

// The file's own name: drive and directories removed (either separator).
std::string file_name_only(const std::string& path) {
    // The colon handles a drive without a slash: C:tune.mp3 gives tune.mp3. A path ending in a
    // separator gives an empty name.
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

const char* sound_error_text(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kErrorTexts))) return "Unknown error";
    return kErrorTexts[code];
}

int32_t frame_tick(int32_t milliseconds, double ticks_per_second) {
    const double tick = std::trunc(milliseconds * ticks_per_second * 0.001);
    // Converting an out-of-range double to an integer is undefined, so both ends saturate first.
    // The comparison is negated because NaN fails it too; NaN then also fails tick < 0 and becomes
    // 0.
    if (!(tick > INT32_MIN)) return tick < 0 ? INT32_MIN : 0;  // also NaN
    return tick < INT32_MAX ? static_cast<int32_t>(tick) : INT32_MAX;
}

MusicPlayer::MusicPlayer(SoundLibrary* library) : library_(library) {}

void MusicPlayer::set_music_data(const void* data, uint32_t size) {
    music_data_ = data;
    music_size_ = size;
}

void MusicPlayer::set_music_file_name(const std::string& name) { music_file_name_ = name; }

uint32_t MusicPlayer::steady_milliseconds() {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

bool MusicPlayer::open_music() {
    if (!library_->init(44100, 32, 0)) {
        player_host().report_failure("FMOD Error", sound_error_text(library_->get_error()), PlayerHost::Icon::kError);
        return false;
    }
    sound_ready_ = true;
    if (music_data_) {
        debug_output("load music data from memory\n");
        stream_ = library_->stream_open(static_cast<const char*>(music_data_), kMemoryMode,
                                        static_cast<int>(music_size_));
        return stream_ != nullptr;
    }
    // Having no music counts as success: the device is up, and without a stream the counter keeps
    // time.
    if (music_file_name_.empty()) return true;
    if (stream_) {
        library_->stream_close(stream_);
        stream_ = nullptr;
    }
    stream_ = library_->stream_open(music_file_name_.c_str(), kFileMode, 0);
    if (stream_) return true;
    // The document may name the file where its author kept it; try it next
    // to us, in the working directory.
    const std::string retry = file_name_only(music_file_name_);
    stream_ = library_->stream_open(retry.c_str(), kRetryMode, 0);
    return stream_ != nullptr;
}

void MusicPlayer::start_clock(int32_t bpm, int32_t beat_division) {
    paused_ = false;
    if (sound_ready_ && stream_) {
        library_->stream_set_time(stream_, 0);
        channel_ = library_->stream_play(fsound::kFreeChannel, stream_);
        library_->set_pan(channel_, fsound::kStereoPan);
        return;
    }
    start_tick_ = 0;
    ticks_per_second_ = ticks_per_second(bpm, beat_division);
    // The origin is the counter value at which the clock read start_tick.
    uint32_t offset = 0;
    if (start_tick_ != 0 && ticks_per_second_ > 0.0)
        offset = static_cast<uint32_t>(static_cast<int64_t>(start_tick_ * 1000.0 / ticks_per_second_));
    origin_ = counter_() - offset;
}

int32_t MusicPlayer::get_time_ms() {
    if (sound_ready_ && stream_) return library_->stream_get_time(stream_);
    if (paused_) return paused_ms_;
    // Unsigned subtraction: right across the counter's wrap-around.
    return static_cast<int32_t>(counter_() - origin_);
}

void MusicPlayer::set_time_ms(int32_t milliseconds) {
    milliseconds = std::max(milliseconds, 0);
    if (sound_ready_ && stream_) {
        library_->stream_set_time(stream_, milliseconds);
        return;
    }
    // Both are set because paused reads use paused_ms_ and running ones origin_. After a pause at
    // 5000, a seek to 2000 reads 2000 at once and resume goes on from there.
    paused_ms_ = milliseconds;
    origin_ = counter_() - static_cast<uint32_t>(milliseconds);
}

void MusicPlayer::pause() {
    if (paused_) return;
    if (sound_ready_ && stream_) {
        library_->stream_stop(stream_);
    } else {
        // Read while paused_ is still false; afterwards get_time_ms would hand back the old
        // paused_ms_.
        paused_ms_ = get_time_ms();
    }
    paused_ = true;
}

void MusicPlayer::resume() {
    if (!paused_) return;
    paused_ = false;
    if (sound_ready_ && stream_) {
        // A stopped stream plays on from where it stood.
        channel_ = library_->stream_play(fsound::kFreeChannel, stream_);
        library_->set_pan(channel_, fsound::kStereoPan);
        return;
    }
    // Moves the origin so the time spent paused doesn't count: held at 3000 with the counter now
    // at 10000, the origin becomes 7000.
    origin_ = counter_() - static_cast<uint32_t>(paused_ms_);
}

void MusicPlayer::stop_music() {
    if (stream_) library_->stream_stop(stream_);
}

void MusicPlayer::close_music() {
    // Player's teardown can get here twice, after a run and on destruction; the flag turns the
    // second call into nothing.
    if (!sound_ready_) return;
    if (stream_) {
        library_->stream_close(stream_);
        stream_ = nullptr;
    }
    library_->close();
    sound_ready_ = false;
    channel_ = -1;
}

}  // namespace vistrada
