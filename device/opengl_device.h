// The OpenGL device driver class: a window (top-level or full screen) with
// its GL context, the companion viewport and GUI draw interfaces, and
// off-screen buffers into which drawing can be redirected.
#pragma once

#include <memory>
#include <vector>

#include "player/device_driver.h"

namespace vistrada {

namespace platform {
class GlWindow;
struct WindowMessage;
}  // namespace platform

class OpenGLBufferC;
class OpenGLGUIDrawInterfaceC;
class OpenGLViewportC;

class OpenGLDeviceC : public DeviceDriver {
public:
    OpenGLDeviceC();
    ~OpenGLDeviceC() override;

    PluginObject* create() override { return new OpenGLDeviceC(); }
    SuperClassId get_super_class_id() override { return super_class::kDeviceDriver; }
    ClassId get_class_id() override { return class_ids::kOpenGLDevice; }
    const char* get_class_name() override { return "OpenGL Device Driver"; }
    bool is_driver() override { return true; }
    // 0x3000002: the render target's viewport when one is set, else the
    // device's own; 0x3000003: the GUI draw interface.
    DeviceInterface* query_interface(SuperClassId id) override;

    bool init(void* instance, void* parent_window, int control_id, int mode, int width, int height,
              int bits_per_pixel, void* context) override;
    void destroy() override;
    void flush() override;
    void activate() override;
    void* get_hwnd() override;
    bool configure() override;
    bool set_fullscreen(int width, int height, int bits_per_pixel) override;
    bool set_windowed() override;
    void clear_device(uint32_t flags, const float* rgba, float depth, int stencil) override;
    void begin_draw() override;
    void end_draw() override;
    void push_state() override;
    void pop_state() override;
    void set_size(int x, int y, int width, int height) override;
    GraphicsBuffer* create_graphicsbuffer() override;
    GraphicsBuffer* set_render_target(GraphicsBuffer* buffer) override;
    void* get_hdc() override;
    void* get_hglrc() override;

    // Not in the slot table.
    // Windows of a device marked headless are never shown: for rendering
    // frames into pictures.
    void set_headless(bool headless) { headless_ = headless; }
    int get_mode() const { return mode_; }
    OpenGLViewportC* viewport() const { return viewport_; }
    bool has_window() const { return window_ != nullptr; }
    // The window's id for its message queue (0 without a window).
    uint32_t window_id() const;
    // Window messages of this device's window (its window procedure).
    void handle_message(const platform::WindowMessage& message);
    // The window's current drawing (before flush shows it), RGB, top row
    // first; empty without a window.
    std::vector<uint8_t> read_frame(int& width, int& height);
    // The same into `rgb`, reusing its memory: a capture reads every frame.
    void read_frame(std::vector<uint8_t>& rgb, int& width, int& height);
    // A buffer of this device is going away.
    void forget_buffer(OpenGLBufferC* buffer);

    static PluginClass::ClassDescC* descriptor();

private:
    bool create_window(int mode, int width, int height);
    bool switch_to_fullscreen(int width, int height, int bits_per_pixel, bool in_init);

    std::unique_ptr<platform::GlWindow> window_;
    Box2 saved_layout_;
    int saved_mode_ = 0;
    int mode_ = 0;
    bool display_mode_changed_ = false;
    bool headless_ = false;
    OpenGLViewportC* viewport_;
    OpenGLGUIDrawInterfaceC* gui_;
    void* context_ = nullptr;
    GraphicsBuffer* render_target_ = nullptr;
    // Buffers made by this device: they release their GL objects while the
    // device's context still exists.
    std::vector<OpenGLBufferC*> buffers_;
};

}  // namespace vistrada
