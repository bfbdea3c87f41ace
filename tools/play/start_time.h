// `vistrada play --start`: a time in seconds ("12.5") or a musical position
// "BAR:BEAT", both counted from 1 as a musician counts ("1:1" is the start;
// a bar has kBeatsPerBar beats).
#pragma once

#include <cstdint>
#include <string>

namespace vistrada::tools {

class PlayClock;

struct StartTime {
    bool musical = false;
    double seconds = 0.0;
    int32_t bar = 1;
    int32_t beat = 1;

    // False with `error` saying why when the text is neither form.
    static bool parse(const std::string& text, StartTime& start, std::string& error);
    // The tick in the clock's timing.
    int32_t tick(const PlayClock& clock) const;
};

}  // namespace vistrada::tools
