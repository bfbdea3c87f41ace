/*
 * Converts seconds and video frame numbers to ticks, and draws a document's composition at a given
 * tick through its OpenGL device. open has to succeed before render, draw or time_context, because
 * it fills in the device and the time context they dereference. render and draw share one
 * draw_frame call and differ in its last argument: render passes false and reads the pixels back,
 * draw passes true and can wait for the GL.
 */
#include "tools/rendering/frame_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "device/opengl_device.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/device_setup.h"
#include "player/document.h"
#include "player/frame.h"
#include "player/key_math.h"
#include "player/scene_to_image_import.h"

namespace vistrada::tools {

int32_t tick_at_seconds(double seconds, const TimeContext& time_context) {
    const double milliseconds = seconds * 1000.0;
    return key_math::truncate_to_int(milliseconds * time_context.ticks_per_second() * 0.001);
}

int32_t tick_at_frame(int64_t frame, int fps, const TimeContext& time_context) {
    const double milliseconds = double(frame) * 1000.0 / double(fps);
    return key_math::truncate_to_int(milliseconds * time_context.ticks_per_second() * 0.001);
}

int64_t frames_before_tick(int32_t length, int fps, const TimeContext& time_context) {
    // The rate check keeps the division below valid and lets the search end, since at a rate of
    // zero no tick would reach the length. Written as a negation, it also turns away a NaN rate.
    if (length <= 0 || fps <= 0 || !(time_context.ticks_per_second() > 0)) return 0;
    // Ticks grow with the frame number: start from the estimate and step to
    // the first frame at or past the length.
    auto frame = int64_t(double(length) / time_context.ticks_per_second() * fps);
    while (frame > 0 && tick_at_frame(frame - 1, fps, time_context) >= length) --frame;
    while (tick_at_frame(frame, fps, time_context) < length) ++frame;
    // At 100 ticks per second, 50 fps and a length of 5, the estimate is 2. Frame 2 has tick 4,
    // still below 5, and frame 3 has tick 6, so the result is 3: frames 0, 1 and 2.
    return frame;
}

FrameRenderer::FrameRenderer(Document& document) : document_(document) {}

FrameRenderer::~FrameRenderer() { SceneToImageImport::release_pool(); }

bool FrameRenderer::open(int width, int height, std::string& error) {
    device_ = dynamic_cast<OpenGLDeviceC*>(document_.devices->find_by_super_class(super_class::kDeviceDriver));
    if (!device_) {
        error = "the document has no OpenGL device driver";
        return false;
    }
    // Set before init_graphics_devices, which opens the window.
    device_->set_headless(true);
    DeviceSettings settings;
    settings.window_width = width;
    settings.window_height = height;
    if (!init_graphics_devices(document_, settings)) {
        error = "the OpenGL device could not open a window";
        return false;
    }
    // The frame must fit the GL's frame buffers, or the read-back would not
    // be the frame asked for.
    GLint largest_buffer = 0, viewport[2] = {0, 0};
    // These queries need a current context, so they can only follow the device set-up.
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest_buffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const int largest = std::min({int(largest_buffer), int(viewport[0]), int(viewport[1])});
    const int asked_width = width ? width : document_.composition->get_layout_width();
    const int asked_height = height ? height : document_.composition->get_layout_height();
    // The smallest of the three limits applies to both sides. A limit of zero means the queries
    // gave no answer, and then the size is not checked.
    if (largest > 0 && (asked_width > largest || asked_height > largest)) {
        error = "the GL draws frames of at most " + std::to_string(largest) + "x" + std::to_string(largest);
        return false;
    }
    initialize_document(1, *document_.composition, document_.file_list.get(), document_.devices.get());
    // Filled last, so a first open that fails leaves the optional empty.
    time_context_.emplace(make_time_context(*document_.composition));
    return true;
}

std::vector<uint8_t> FrameRenderer::render(int32_t tick, int& width, int& height) {
    std::vector<uint8_t> rgb;
    render(tick, rgb, width, height);
    return rgb;
}

void FrameRenderer::render(int32_t tick, std::vector<uint8_t>& rgb, int& width, int& height) {
    draw_frame(*document_.composition, *document_.devices, *time_context_, tick, false);
    device_->read_frame(rgb, width, height);
    device_->flush();
}

void FrameRenderer::draw(int32_t tick, bool finish) {
    draw_frame(*document_.composition, *document_.devices, *time_context_, tick, true);
    if (finish) glFinish();
}

}  // namespace vistrada::tools
