/*
 * Converts between ticks and frames by way of seconds, using a tick rate worked out once at
 * construction.
 */
#include "player/time_context.h"

namespace vistrada {

// 120 BPM with a beat division of 4 gives 256 x 120 x 4 / 60 = 2048 ticks per second.
double ticks_per_second(int32_t bpm, int32_t beat_division) {
    return 256.0 * double(bpm) * double(beat_division) / 60.0;
}

int32_t grid_step_ticks(int32_t time_value, int32_t beat_division) {
    // In 64 bits: a document's time value and division may be anything.
    const int64_t divisor = int64_t(time_value) * beat_division;
    // Time value 4 and division 4 give 512 / 16 = 32 ticks; a divisor above 512 rounds down to 0
    // and becomes 1 below.
    const int64_t step = divisor > 0 ? 512 / divisor : 0;
    return step > 0 ? int32_t(step) : 1;
}

TimeContext::TimeContext(int32_t bpm, int32_t beat_division, int32_t time_value)
    : bpm_(bpm),
      beat_division_(beat_division),
      time_value_(time_value),
      ticks_per_second_(vistrada::ticks_per_second(bpm, beat_division)),
      seconds_per_tick_(ticks_per_second_ != 0.0 ? 1.0 / ticks_per_second_ : 0.0) {}

// At 2048 ticks per second, 15 frames at rate 30 are half a second, or 1024 ticks. A zero rate
// gives 0 instead of dividing.
double TimeContext::convert_frames_to_ticks(double frames, double rate) {
    return rate != 0.0 ? frames / rate * ticks_per_second_ : 0.0;
}

double TimeContext::convert_ticks_to_frames(double ticks, double rate) {
    return ticks_per_second_ != 0.0 ? ticks / ticks_per_second_ * rate : 0.0;
}

int32_t TimeContext::get_bpm() { return bpm_; }
int32_t TimeContext::get_beat_division() { return beat_division_; }
int32_t TimeContext::get_time_value() { return time_value_; }
int32_t TimeContext::get_frame_tag() { return frame_tag_; }
void TimeContext::set_frame_tag(int32_t tag) { frame_tag_ = tag; }

}  // namespace vistrada
