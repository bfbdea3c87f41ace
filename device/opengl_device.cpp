/*
 * Opens a window with a GL context and presents what is drawn there, or redirects drawing into an
 * off-screen buffer. init() must succeed before drawing; activate() then makes the context
 * current, and flush() swaps the window or hands over to the render target. Window messages reach
 * handle_message(), which passes new sizes to set_size() so that the viewport follows the window.
 * The device lists the buffers it makes, because their GL objects have to go before the context
 * does.
 */
#include "device/opengl_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>

#include "device/fullscreen_mode.h"
#include "device/opengl_buffer.h"
#include "device/opengl_gui_draw_interface.h"
#include "device/opengl_viewport.h"
#include "platform/debug_output.h"
#include "platform/gl_window.h"
#include "platform/message_box.h"
#include "base/string_format.h"

namespace vistrada {

namespace {

// Process-wide: device windows made so far (for their titles), and whether
// the window system has been set up.
int g_windows_created = 0;
bool g_class_registered = false;

// A failed start leaves the flag false, so the next init() tries again.
bool register_window_class() {
    if (g_class_registered) return true;
    if (!platform::start_video()) return false;
    debug_output("class ok\n");
    g_class_registered = true;
    return true;
}

// The number is read before init() counts the new window, so the first title is "Vistrada Player
// 0".
std::string window_title() { return string_printf("Vistrada Player %d", g_windows_created).substr(0, 255); }

}  // namespace

OpenGLDeviceC::OpenGLDeviceC() : viewport_(new OpenGLViewportC()), gui_(new OpenGLGUIDrawInterfaceC(this)) {}

OpenGLDeviceC::~OpenGLDeviceC() {
    // Works on a copy because set_device(nullptr) calls forget_buffer(), which erases from
    // buffers_. The buffers are detached here, not deleted, and this must precede destroy(), which
    // takes the context away.
    for (OpenGLBufferC* buffer : std::vector<OpenGLBufferC*>(buffers_)) buffer->set_device(nullptr);
    if (window_) destroy();
    release_object(viewport_);
    release_object(gui_);
}

PluginClass::ClassDescC* OpenGLDeviceC::descriptor() {
    static ClassDescFor<OpenGLDeviceC> desc({
        .class_type = kClassTypeDeviceDriver,
        .class_id = class_ids::kOpenGLDevice,
        .super_class_id = super_class::kDeviceDriver,
        .name = "OpenGL Device Driver",
        .description = "OpenGL Device Driver",
        .help_filename = "res://OpenGLDeviceHelp.html",
    });
    return &desc;
}

DeviceInterface* OpenGLDeviceC::query_interface(SuperClassId id) {
    if (id == super_class::kViewport) {
        if (render_target_) return render_target_->query_interface(id);
        return viewport_;
    }
    if (id == super_class::kGuiDraw) return gui_;
    return nullptr;
}

uint32_t OpenGLDeviceC::window_id() const { return window_ ? window_->id() : 0; }

// ---- Windows ---------------------------------------------------------------

bool OpenGLDeviceC::create_window(int mode, int width, int height) {
    platform::GlWindow::Options options;
    options.title = window_title();
    options.width = width;
    options.height = height;
    options.popup = mode == kDeviceModeFullscreen;
    options.hidden = headless_;
    std::string error;
    window_ = platform::GlWindow::create(options, error);
    if (!window_) {
        debug_output("wglCreateContext failed. (" + error + ")\n");
        return false;
    }
    // The handler captures a bare `this`; the device owns the window, so the window does not
    // outlive it.
    window_->set_message_handler([this](const platform::WindowMessage& message) { handle_message(message); });
    debug_output("Device Create\n");
    return true;
}

bool OpenGLDeviceC::init(void*, void*, int, int mode, int width, int height, int bits_per_pixel, void* context) {
    if (!register_window_class()) return false;
    switch (mode) {
    case kDeviceModeWindowed:
        if (!create_window(mode, width, height)) return false;
        // Set before set_size(), which tests mode_ to decide whether to refit the layout.
        mode_ = mode;
        if (!headless_) window_->show();
        set_size(0, 0, width, height);
        break;
    case kDeviceModeFullscreen:
        if (!create_window(mode, width, height)) return false;
        mode_ = mode;
        // The window already exists when the switch fails, so it is destroyed and the mode reset
        // before reporting failure.
        if (!switch_to_fullscreen(width, height, bits_per_pixel, true)) {
            destroy();
            mode_ = 0;
            return false;
        }
        break;
    case kDeviceModeChild:
    case kDeviceModeChildAlt:
        debug_output("OpenGLDeviceC: embedding into a host window is not supported on this platform.\n");
        return false;
    default: return false;
    }
    // Reached only on success: a failed init() does not use up a title number.
    ++g_windows_created;
    context_ = context;
    return true;
}

// The search of a fitting display mode and the switch: both fail with their
// own message box.
bool OpenGLDeviceC::switch_to_fullscreen(int width, int height, int bits_per_pixel, bool in_init) {
    // A depth of 0 asks for the desktop's own depth; the search needs a real number because it
    // compares depths for equality.
    if (bits_per_pixel == 0) bits_per_pixel = platform::desktop_bits_per_pixel();
    const auto mode = find_fullscreen_mode(platform::list_display_modes(), width, height, bits_per_pixel);
    if (!mode) {
        show_message_box("Error!", "Could not find proper display settigs for fullscreen display.",
                         MessageIcon::kNone);
        return false;
    }
    if (!window_->enter_fullscreen(*mode)) {
        show_message_box("Error!", "Cannot change to requested fullscreen display mode.", MessageIcon::kNone);
        return false;
    }
    // Tells destroy() and set_windowed() that there is a full-screen mode to leave.
    display_mode_changed_ = true;
    window_->show();
    window_->raise();
    // During init() set_size() gets the wanted size, on a later switch the mode's. If 800 x 600 is
    // asked for and 1024 x 768 is the first fit, init() passes 800 x 600 and set_fullscreen() 1024
    // x 768.
    if (in_init) {
        viewport_->set_dimension(0, 0, mode->width, mode->height);
        set_size(0, 0, width, height);
    } else {
        set_size(0, 0, mode->width, mode->height);
    }
    return true;
}

void OpenGLDeviceC::destroy() {
    // Leaving full screen needs the window, so it comes before the reset. A second call finds no
    // window and does nothing.
    if (display_mode_changed_ && window_) window_->leave_fullscreen();
    display_mode_changed_ = false;
    if (window_) {
        window_.reset();
        debug_output("Device Destroy\n");
    }
}

void OpenGLDeviceC::handle_message(const platform::WindowMessage& message) {
    using Message = platform::WindowMessage;
    if (mode_ == kDeviceModeChild) return;
    switch (message.kind) {
    case Message::kClose: platform::post_quit_message(window_id()); break;
    case Message::kChar:
        // 27 is the Escape character: it asks to quit just as closing the window does.
        if (message.key == 27) platform::post_quit_message(window_id());
        break;
    case Message::kResized: {
        int width = 0, height = 0;
        window_->get_drawable_size(width, height);
        set_size(0, 0, width, height);
        break;
    }
    default: break;
    }
}

bool OpenGLDeviceC::set_fullscreen(int width, int height, int bits_per_pixel) {
    if (!window_) return false;
    // Layout and mode are read before the switch, which overwrites the layout through set_size(),
    // but stored only after it succeeds, so a failed attempt keeps the values saved earlier.
    const Box2 layout = viewport_->get_layout();
    const int mode = mode_;
    if (!switch_to_fullscreen(width, height, bits_per_pixel, false)) return false;
    saved_layout_ = layout;
    saved_mode_ = mode;
    mode_ = kDeviceModeFullscreen;
    return true;
}

// Puts back the mode and layout saved by set_fullscreen(), so a successful call of that has to
// come first.
bool OpenGLDeviceC::set_windowed() {
    if (!window_) return false;
    if (display_mode_changed_) {
        window_->leave_fullscreen();
        display_mode_changed_ = false;
    }
    mode_ = saved_mode_;
    int width = 0, height = 0;
    window_->get_drawable_size(width, height);
    // Dimension and layout are restored first because set_size() fits the layout anew from the
    // viewport's current state.
    viewport_->set_dimension(0, 0, width, height);
    viewport_->set_layout(saved_layout_);
    window_->show();
    set_size(0, 0, width, height);
    return true;
}

void OpenGLDeviceC::set_size(int x, int y, int width, int height) {
    // The fit uses the viewport as it was before the new dimension is stored below, so this order
    // matters. A child window keeps its layout.
    if (mode_ != kDeviceModeChild) viewport_->set_layout(fit_layout(viewport_->get_viewport(), width, height));
    if (window_ && window_->make_current()) glViewport(0, 0, width, height);
    viewport_->set_dimension(x, y, width, height);
}

// One GlWindow stands for window, drawing context and GL context, so all three getters return the
// same pointer, null without a window. The device keeps ownership.
void* OpenGLDeviceC::get_hwnd() { return window_.get(); }
void* OpenGLDeviceC::get_hdc() { return window_.get(); }
void* OpenGLDeviceC::get_hglrc() { return window_.get(); }

// ---- Drawing ---------------------------------------------------------------

void OpenGLDeviceC::activate() {
    if (!window_) return;
    platform::GlWindow::release_current();
    window_->make_current();
    // A buffer activated earlier may still be bound; framebuffer 0 is the window itself. The check
    // avoids calling glBindFramebuffer on a context without framebuffer objects.
    if (epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object"))
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewport_->get_width(), viewport_->get_height());
    viewport_->activate();
}

void OpenGLDeviceC::flush() {
    // With a render target set, the window is not swapped; the buffer's own flush runs instead.
    if (render_target_) {
        render_target_->flush();
    } else if (window_) {
        if (window_->double_buffered()) {
            window_->swap();
        } else {
            glFlush();
        }
    }
}

// `rgba` must point to four floats when kClearColor is set and is not read otherwise.
void OpenGLDeviceC::clear_device(uint32_t flags, const float* rgba, float depth, int stencil) {
    if (!window_) return;
    GLbitfield bits = 0;
    if (flags & kClearColor) {
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearDepth) {
        glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kClearStencil) {
        glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // The whole window is cleared, whatever the scissor.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    if (bits) glClear(bits);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void OpenGLDeviceC::begin_draw() {}
void OpenGLDeviceC::end_draw() {}

void OpenGLDeviceC::push_state() {
    if (!window_) return;
    // Done before the push, so the saved state has depth writes on and glPopAttrib() in
    // pop_state() turns them on again.
    glDepthMask(GL_TRUE);
    glPushAttrib(0xFFFFF);
    glMatrixMode(GL_PROJECTION);
    // GL guarantees a projection stack of only two entries, so nested push_state() calls may
    // overflow it.
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void OpenGLDeviceC::pop_state() {
    if (!window_) return;
    glDepthMask(GL_FALSE);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Comes after glPopAttrib(), so the matrix mode is left at modelview, whatever it was before
    // push_state().
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

GraphicsBuffer* OpenGLDeviceC::create_graphicsbuffer() {
    auto* buffer = new OpenGLBufferC();
    buffer->set_device(this);
    buffers_.push_back(buffer);
    return buffer;
}

void OpenGLDeviceC::forget_buffer(OpenGLBufferC* buffer) {
    std::erase(buffers_, buffer);
    // Otherwise flush() and query_interface() would go on using a buffer that has left the device.
    if (render_target_ == buffer) render_target_ = nullptr;
}

// Returns the previous target only when a new one is set; null goes back to the window and returns
// null.
GraphicsBuffer* OpenGLDeviceC::set_render_target(GraphicsBuffer* buffer) {
    if (buffer) {
        GraphicsBuffer* previous = render_target_;
        render_target_ = buffer;
        buffer->activate();
        return previous;
    }
    render_target_ = nullptr;
    activate();
    return nullptr;
}

std::vector<uint8_t> OpenGLDeviceC::read_frame(int& width, int& height) {
    std::vector<uint8_t> rgb;
    read_frame(rgb, width, height);
    return rgb;
}

void OpenGLDeviceC::read_frame(std::vector<uint8_t>& rgb, int& width, int& height) {
    width = height = 0;
    rgb.clear();
    if (!window_ || !window_->make_current()) return;
    window_->get_drawable_size(width, height);
    rgb.resize(size_t(width) * size_t(height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // A double-buffered window is read from its back buffer, whose content GL leaves undefined
    // after a swap, so read before flush().
    glReadBuffer(window_->double_buffered() ? GL_BACK : GL_FRONT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPopClientAttrib();
    // GL gives the bottom row first.
    const size_t row = size_t(width) * 3;
    // Swaps rows from both ends towards the middle: with 5 rows, 0 and 4, then 1 and 3, while row
    // 2 stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgb.begin() + std::ptrdiff_t(size_t(top) * row),
                         rgb.begin() + std::ptrdiff_t(size_t(top + 1) * row),
                         rgb.begin() + std::ptrdiff_t(size_t(bottom) * row));
}

bool OpenGLDeviceC::configure() {
    if (!window_ || !window_->make_current()) return false;
    auto text_of = [](GLenum name) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        return std::string(text ? text : "");
    };
    std::string extensions;
    // Stays 0 if the context does not know the query, which leaves the extension list empty.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        extensions += std::string(i ? "\r\n" : "") + reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    const std::string text = "VENDOR:\r\n" + text_of(GL_VENDOR) + "\r\n\r\nRENDERER:\r\n" + text_of(GL_RENDERER) +
                             "\r\n\r\nVERSION:\r\n" + text_of(GL_VERSION) + "\r\n\r\nEXTENSIONS:\r\n" + extensions;
    show_message_box("OpenGL Device Driver", text, MessageIcon::kInformation);
    return true;
}

}  // namespace vistrada
