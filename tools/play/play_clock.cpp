#include "tools/play/play_clock.h"

#include <algorithm>
#include <cmath>

#include "player/music.h"
#include "player/time_context.h"

namespace vistrada::tools {

void PlayClock::set_timing(int32_t bpm, int32_t beat_division) {
    // The same tempo keeps a paused frame exactly where it is; the music's
    // whole milliseconds may lie a tick or two past it.
    const bool new_tempo = bpm != bpm_ || beat_division != beat_division_;
    bpm_ = bpm;
    beat_division_ = beat_division;
    ticks_per_second_ = vistrada::ticks_per_second(bpm, beat_division);
    ticks_per_beat_ = int32_t(std::clamp<int64_t>(int64_t(256) * beat_division, 1, INT32_MAX));
    if (paused() && new_tempo) held_tick_ = frame_tick(music_.get_time_ms(), ticks_per_second_);
}

void PlayClock::start(int32_t tick) {
    music_.start_clock(bpm_, beat_division_);
    if (tick > 0) seek(tick);
}

int32_t PlayClock::milliseconds_of(int32_t tick) const {
    if (!(ticks_per_second_ > 0.0)) return 0;
    // Rounded up: the frame time truncates, so the music must have reached
    // the tick, not stopped just short of it.
    const double milliseconds = std::ceil(std::max(tick, 0) * 1000.0 / ticks_per_second_);
    return int32_t(std::min<double>(milliseconds, INT32_MAX));
}

int32_t PlayClock::tick() {
    if (paused()) return held_tick_;
    return frame_tick(music_.get_time_ms(), ticks_per_second_);
}

void PlayClock::seek(int32_t tick) {
    tick = std::max(tick, 0);
    music_.set_time_ms(milliseconds_of(tick));
    held_tick_ = tick;
}

void PlayClock::seek_beats(int count) { seek_lines(count, ticks_per_beat_); }
void PlayClock::seek_bars(int count) { seek_lines(count, int64_t(ticks_per_beat_) * kBeatsPerBar); }

void PlayClock::seek_lines(int count, int64_t spacing) {
    if (count == 0) return;
    const int64_t now = tick();
    // The line at or after now (forwards) or at or before it (backwards)
    // counts only when now is not on it.
    const int64_t base = count > 0 ? now / spacing : (now + spacing - 1) / spacing;
    seek(int32_t(std::clamp<int64_t>((base + count) * spacing, 0, INT32_MAX)));
}

void PlayClock::toggle_pause() {
    if (paused()) {
        music_.resume();
    } else {
        held_tick_ = tick();
        music_.pause();
    }
}

bool PlayClock::paused() const { return music_.paused(); }

}  // namespace vistrada::tools
