// A progress bar for long jobs on stderr:
//   [##########----------]  120/1800 frames  24.3 fps  1:09 left
// On a terminal it is redrawn in place a few times a second; into a file or
// pipe it prints a line at every tenth of the way, so logs stay short.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vistrada::tools {

// The bar's text for `done` of `total` frames after `elapsed` seconds.
std::string format_progress(int64_t done, int64_t total, double elapsed, int bar_width = 24);

// "0:09", "1:09", "1:02:03"; "--:--" while nothing can be said yet.
std::string format_duration(double seconds);

class ProgressBar {
public:
    explicit ProgressBar(int64_t total, std::FILE* out = stderr);
    void update(int64_t done);
    // The last state, and a line break on a terminal.
    void finish();
    double elapsed() const;

private:
    std::FILE* out_;
    int64_t total_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    int64_t last_tenth_ = -1;
    int64_t last_drawn_ = -1;
    size_t last_length_ = 0;
};

}  // namespace vistrada::tools
