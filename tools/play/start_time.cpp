/*
 * Reads a start position from text and converts it to a tick. Parsing needs no tempo and keeps the
 * position as seconds or as bar and beat; tick() applies the clock's timing later, so the clock
 * must have the document's timing by then.
 */
#include "tools/play/start_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tools/play/play_clock.h"

namespace vistrada::tools {

namespace {

// The whole text as one number of type T.
template <typename T>
bool whole_number(std::string_view text, T& value) {
    // from_chars stops at the first character it cannot use, so reaching the end means nothing was
    // left over: "12.5s" is refused.
    const char* end = text.data() + text.size();
    return !text.empty() && std::from_chars(text.data(), end, value).ptr == end;
}

}  // namespace

bool StartTime::parse(const std::string& text, StartTime& start, std::string& error) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        double seconds = 0.0;
        // from_chars also reads "nan" and "inf"; NaN would slip through both range comparisons,
        // hence the finite check.
        if (!whole_number(std::string_view(text), seconds) || !std::isfinite(seconds) || seconds < 0.0 ||
            seconds > 24 * 3600.0) {
            error = "'" + text + "' is not a time: seconds from 0 (e.g. 12.5) or BAR:BEAT (e.g. 9:1)";
            return false;
        }
        start = StartTime{false, seconds, 1, 1};
        return true;
    }
    int32_t bar = 0, beat = 0;
    const std::string_view view(text);
    if (!whole_number(view.substr(0, colon), bar) || !whole_number(view.substr(colon + 1), beat) || bar < 1 ||
        bar > 100000 || beat < 1 || beat > kBeatsPerBar) {
        error = "'" + text + "' is not BAR:BEAT: a bar from 1 and a beat from 1 to " + std::to_string(kBeatsPerBar) +
                " (e.g. 9:1)";
        return false;
    }
    start = StartTime{true, 0.0, bar, beat};
    return true;
}

int32_t StartTime::tick(const PlayClock& clock) const {
    // At 1024 ticks per beat, 9:1 is 8 bars of 4 beats, tick 32768; 12.5 seconds at 2048 ticks per
    // second is tick 25600. Working in double lets large products reach the clamp without integer
    // overflow.
    const double ticks = musical ? (double(bar - 1) * kBeatsPerBar + (beat - 1)) * clock.ticks_per_beat()
                                 : std::floor(seconds * clock.ticks_per_second());
    return int32_t(std::clamp(ticks, 0.0, double(INT32_MAX)));
}

}  // namespace vistrada::tools
