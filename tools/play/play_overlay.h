// The overlay `vistrada play` shows on F1: the time, bar and beat, frames per
// second and the layers active now, drawn over the frame through the
// device's GUI draw interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrada {
class Composition;
class DeviceDriver;
}  // namespace vistrada

namespace vistrada::tools {

struct OverlayFacts {
    int32_t tick = 0;
    double ticks_per_second = 0.0;
    int32_t ticks_per_beat = 1;
    double frames_per_second = 0.0;
    bool paused = false;
    std::vector<std::string> layers;  // active now, top first
    std::string problem;              // the latest reload's failure, if any
};

// "12.50 s  bar 7 beat 2" (bars and beats counted from 1), "60.0 fps" (and
// "paused"), one line per active layer, and the reload failure.
std::vector<std::string> overlay_lines(const OverlayFacts& facts);

// The names of the layers whose time segment is active at `tick`, in the
// composition's order (the first is drawn on top).
std::vector<std::string> active_layer_names(Composition& composition, int32_t tick);

// Draws the lines at the window's top left, light on a dark shadow.
void draw_overlay(DeviceDriver& device, const std::vector<std::string>& lines);

}  // namespace vistrada::tools
