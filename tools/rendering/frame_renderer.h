// Drawing a loaded document's frames off-screen, exactly as the player's
// loop would at the same ticks, and reading them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/time_context.h"

namespace vistrada {
struct Document;
class OpenGLDeviceC;
}  // namespace vistrada

namespace vistrada::tools {

class FrameRenderer {
public:
    explicit FrameRenderer(Document& document);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // Opens the document's device in a hidden window of that size (0: the
    // composition's layout size) and initialises effects and importables.
    bool open(int width, int height, std::string& error);
    // Draws the frame at a tick and returns it (RGB, top row first).
    std::vector<uint8_t> render(int32_t tick, int& width, int& height);
    // The same into `rgb`, reusing its memory from frame to frame.
    void render(int32_t tick, std::vector<uint8_t>& rgb, int& width, int& height);
    // Draws and shows the frame at a tick; with `finish`, waits until the
    // GL has drawn it.
    void draw(int32_t tick, bool finish);
    TimeContext& time_context() { return *time_context_; }

private:
    Document& document_;
    std::optional<TimeContext> time_context_;
    OpenGLDeviceC* device_ = nullptr;
};

// Player time to frame tick: milliseconds x ticks per second x 0.001,
// truncated towards zero.
int32_t tick_at_seconds(double seconds, const TimeContext& time_context);

// The tick of video frame `frame` at `fps` frames per second: the same
// formula at frame x 1000 / fps milliseconds (one rounding, so whole
// milliseconds stay whole).
int32_t tick_at_frame(int64_t frame, int fps, const TimeContext& time_context);

// How many frames at `fps` the player draws before the frame time reaches
// `length` ticks: the frames whose tick is below it.
int64_t frames_before_tick(int32_t length, int fps, const TimeContext& time_context);

}  // namespace vistrada::tools
