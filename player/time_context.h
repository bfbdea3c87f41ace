// Tick, frame and second conversions for one composition's timing.
#pragma once

#include <cstdint>

namespace vistrada {

class TimeContext {
public:
    // ticks per second = 256 x BPM x beat division / 60; the time value is
    // kept but cancels out.
    TimeContext(int32_t bpm, int32_t beat_division, int32_t time_value);
    TimeContext(const TimeContext&) = default;
    TimeContext& operator=(const TimeContext&) = default;

    // ---- In slot order ----
    virtual ~TimeContext() = default;
    virtual double convert_frames_to_ticks(double frames, double rate);
    virtual double convert_ticks_to_frames(double ticks, double rate);
    virtual int32_t get_bpm();
    virtual int32_t get_beat_division();
    virtual int32_t get_time_value();
    virtual int32_t get_frame_tag();
    virtual void set_frame_tag(int32_t tag);

    double ticks_per_second() const { return ticks_per_second_; }
    double seconds_per_tick() const { return seconds_per_tick_; }

private:
    int32_t bpm_;
    int32_t beat_division_;
    int32_t time_value_;
    double ticks_per_second_;
    double seconds_per_tick_;
    int32_t frame_tag_ = 0;
};

// The same rate as a free function, for readers that have no context.
double ticks_per_second(int32_t bpm, int32_t beat_division);

// Ticks between two slots of the time grid, 512 / (time value x beat
// division); 1 where that grid is finer than a tick or makes no sense.
int32_t grid_step_ticks(int32_t time_value, int32_t beat_division);

}  // namespace vistrada
