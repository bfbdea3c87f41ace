// The time `vistrada play` shows: the music's clock read in ticks, which
// pauses and seeks with the music, so that picture and sound stay together.
// A beat is 256 x beat division ticks; a bar is kBeatsPerBar beats.
#pragma once

#include <cstdint>

namespace vistrada {
class MusicPlayer;
}

namespace vistrada::tools {

inline constexpr int kBeatsPerBar = 4;

class PlayClock {
public:
    // `music` must have its music opened and outlive the clock.
    explicit PlayClock(MusicPlayer& music) : music_(music) {}

    // The document's timing; a reload keeps the time in the music and reads
    // it in the new timing.
    void set_timing(int32_t bpm, int32_t beat_division);
    // Starts the music (or the counter clock) at `tick`.
    void start(int32_t tick);

    // The frame time: the music's position in ticks; while paused after a
    // seek, exactly the tick sought.
    int32_t tick();
    void seek(int32_t tick);
    // To the `count`-th beat line after the present time (before it when
    // negative): from a beat's start, the next or previous beat; from
    // within one, its end or its start. Bars the same, on bar lines.
    void seek_beats(int count);
    void seek_bars(int count);
    void toggle_pause();
    bool paused() const;

    double ticks_per_second() const { return ticks_per_second_; }
    int32_t ticks_per_beat() const { return ticks_per_beat_; }
    // The music's milliseconds at which the frame time reaches `tick`.
    int32_t milliseconds_of(int32_t tick) const;

private:
    void seek_lines(int count, int64_t spacing);

    MusicPlayer& music_;
    int32_t bpm_ = 120;
    int32_t beat_division_ = 4;
    double ticks_per_second_ = 2048.0;
    int32_t ticks_per_beat_ = 1024;
    int32_t held_tick_ = 0;  // the frame time while paused
};

}  // namespace vistrada::tools
