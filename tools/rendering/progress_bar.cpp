/*
 * Formats and prints the progress of a counted job. ProgressBar decides when a line is due,
 * format_progress builds its text and format_duration the time in it. update compares each call
 * with what it saved from the last line printed: a terminal uses the time and length of that line,
 * other output the last tenth reached.
 */
#include "tools/rendering/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "base/string_format.h"

namespace vistrada::tools {

std::string format_duration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "--:--";
    const auto whole = int64_t(std::llround(seconds));
    // Rounding to whole seconds came first, so carries work out: 59.6 becomes 60 and prints 1:00.
    const int64_t hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    if (hours > 0) return string_printf("%lld:%02lld:%02lld", (long long)hours, (long long)minutes, (long long)rest);
    return string_printf("%lld:%02lld", (long long)minutes, (long long)rest);
}

std::string format_progress(int64_t done, int64_t total, double elapsed, int bar_width) {
    // The clamp keeps both parts of the bar from getting a negative length. A total of zero counts
    // as complete.
    const double fraction = total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 1.0;
    const int filled = int(fraction * bar_width);
    std::string bar = "[" + std::string(size_t(filled), '#') + std::string(size_t(bar_width - filled), '-') + "]";
    // The average since the start, not the current speed: 120 of 1800 frames after 4.8 s is 25
    // fps, and the 1680 left take 67.2 s, shown as 1:07.
    const double rate = elapsed > 0 && done > 0 ? double(done) / elapsed : 0.0;
    const std::string left = rate > 0 ? format_duration(double(total - done) / rate) : format_duration(-1);
    const int digits = int(std::to_string(total).size());
    return string_printf("%s %*lld/%lld frames  %.1f fps  %s left", bar.c_str(), digits, (long long)done,
                         (long long)total, rate, left.c_str());
}

ProgressBar::ProgressBar(int64_t total, std::FILE* out)
    : out_(out), total_(total), terminal_(isatty(fileno(out)) == 1), start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

double ProgressBar::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressBar::update(int64_t done) {
    if (done == last_drawn_) return;
    const auto now = std::chrono::steady_clock::now();
    if (terminal_) {
        // The last frame is exempt from the 100 ms limit. A skipped call leaves last_drawn_ alone,
        // so that count can still be drawn later.
        if (done < total_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
        last_draw_ = now;
        const std::string text = format_progress(done, total_, elapsed());
        // Blank out what a longer earlier line left behind.
        const size_t pad = last_length_ > text.size() ? last_length_ - text.size() : 0;
        std::fprintf(out_, "\r%s%s", text.c_str(), std::string(pad, ' ').c_str());
        last_length_ = text.size();
    } else {
        // With 1800 frames, 179 gives tenth 0 and 180 gives 1. The initial -1 lets the first call
        // print.
        const int64_t tenth = total_ > 0 ? done * 10 / total_ : 10;
        if (tenth == last_tenth_) return;
        last_tenth_ = tenth;
        std::fprintf(out_, "%s\n", format_progress(done, total_, elapsed()).c_str());
    }
    last_drawn_ = done;
    std::fflush(out_);
}

void ProgressBar::finish() {
    // Prints nothing more if the total was already drawn.
    update(total_);
    if (terminal_) std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace vistrada::tools
