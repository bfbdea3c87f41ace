// The music: an MP3 stream played through the sound library, and the
// presentation's clock. While a stream plays, the time is the stream's
// position, so pictures follow the sound even when frames are slow; without
// one (no sound device, no or unplayable music) a steady millisecond counter
// takes its place. Every sound-library call goes through the logging
// wrappers of SoundLibrary.
//
// The player owns one MusicPlayer for a load-and-run:
//
//   MusicPlayer music(&sound_library());
//   music.set_music_data(pointer, size);     // the launcher's music block, or
//   music.set_music_file_name(name);         // the document's music file
//   music.open_music();                      // run, before the devices start
//   music.start_clock(bpm, beat_division);   // just before the first frame
//   tick = frame_tick(music.get_time_ms(), ticks_per_second);   // every frame
//   music.set_time_ms(ms); music.pause(); music.resume();   // a player
//                                            // that seeks and pauses
//   music.stop_music();                      // after the loop
//   music.close_music();                     // at the end of run
//
// Single-threaded: called from the player's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sound/fsound.h"

namespace vistrada {

class SoundLibrary;

// The text shown for a sound-library error code ("Unknown error" for codes
// outside the table).
const char* sound_error_text(int code);

// A millisecond time at `ticks_per_second`, truncated towards zero to a
// tick: 1000 ms at 120 BPM and beat division 4 is tick 2048.
int32_t frame_tick(int32_t milliseconds, double ticks_per_second);

class MusicPlayer {
public:
    // Stream-open modes as the program passes them.
    static constexpr unsigned int kMemoryMode = 0x802B;
    static constexpr unsigned int kFileMode = 0x2B;
    static constexpr unsigned int kRetryMode = 0x2002B;

    // `library` must be bound and outlive the player.
    explicit MusicPlayer(SoundLibrary* library);
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The music block (not copied; the caller keeps it until close_music).
    void set_music_data(const void* data, uint32_t size);
    // The document's music file, used only when no block was handed over.
    void set_music_file_name(const std::string& name);

    // Initialises the sound device (44100 Hz, 32 channels) and opens the
    // stream: from the block when there is one, else from the file name, and
    // if that fails from the file's own name in the working directory. A
    // device failure shows the "FMOD Error" message and answers false; a
    // stream that does not open is silent (the counter clock takes over).
    // True when the device is ready and, if music was given, a stream is open.
    bool open_music();
    // Starts the clock: rewinds and plays the stream (stereo pass-through),
    // or, without one, makes the counter clock read 0 now.
    void start_clock(int32_t bpm, int32_t beat_division);
    // The current time in milliseconds: the stream position, or the counter
    // since start_clock.
    int32_t get_time_ms();
    // Moves the clock, and the stream with it, to `milliseconds` (from 0).
    void set_time_ms(int32_t milliseconds);
    // Holds the clock and the sound where they are until resume; the stream
    // keeps its position.
    void pause();
    void resume();
    bool paused() const { return paused_; }
    void stop_music();
    // Closes the stream and shuts the sound device down, if it was
    // initialised; afterwards open_music may run again.
    void close_music();

    bool sound_ready() const { return sound_ready_; }
    FSOUND_STREAM* stream() const { return stream_; }
    int channel() const { return channel_; }

    // The millisecond counter: steady time in milliseconds, truncated to 32
    // bits. Tests replace it.
    using Counter = std::function<uint32_t()>;
    void set_counter(Counter counter) { counter_ = std::move(counter); }
    static uint32_t steady_milliseconds();

private:
    SoundLibrary* library_;
    const void* music_data_ = nullptr;
    uint32_t music_size_ = 0;
    std::string music_file_name_;

    bool sound_ready_ = false;
    FSOUND_STREAM* stream_ = nullptr;
    int channel_ = -1;

    bool paused_ = false;

    // Counter clock.
    int32_t start_tick_ = 0;
    int32_t paused_ms_ = 0;  // the counter clock's time while paused
    uint32_t origin_ = 0;
    double ticks_per_second_ = 0.0;
    Counter counter_ = steady_milliseconds;
};

}  // namespace vistrada
