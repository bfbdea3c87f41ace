// The interfaces through which the player and the effects draw: a graphics
// device driver with its companion interfaces (viewport, GUI draw) and its
// off-screen buffers. The OpenGL device implements them.
#pragma once

#include <cstdint>

#include "player/geometry2d.h"
#include "player/plugin_class.h"

namespace vistrada {

class GraphicsBuffer;

// The message a device window posts to itself on Escape or its close box;
// the player's loop ends when it takes it from the queue.
inline constexpr uint32_t kQuitMessage = 0x806E;

// Window modes of a device's init.
enum DeviceMode : int {
    kDeviceModeChild = 1,       // embedded into a host window
    kDeviceModeWindowed = 2,    // a top-level window
    kDeviceModeFullscreen = 3,  // a full-screen window with a display mode change
    kDeviceModeChildAlt = 4,    // like 1
};

// `clear_device` flags.
enum ClearFlags : uint32_t { kClearColor = 1, kClearDepth = 2, kClearStencil = 4 };

class DeviceDriver : public DeviceInterface {
public:
    // ---- In slot order, after the DeviceInterface operations ----
    // Creates the window for the mode and its GL context. `context` is
    // stored only (the player hands its device feedback).
    virtual bool init(void* instance, void* parent_window, int control_id, int mode, int width, int height,
                      int bits_per_pixel, void* context) = 0;
    virtual void destroy() = 0;
    virtual void flush() = 0;
    virtual void activate() = 0;
    virtual void* get_hwnd() = 0;
    virtual bool configure() = 0;
    virtual bool set_fullscreen(int width, int height, int bits_per_pixel) = 0;
    virtual bool set_windowed() = 0;
    virtual void clear_device(uint32_t flags, const float* rgba, float depth, int stencil) = 0;
    virtual void begin_draw() = 0;
    virtual void end_draw() = 0;
    virtual void push_state() = 0;
    virtual void pop_state() = 0;
    virtual void set_size(int x, int y, int width, int height) = 0;
    virtual GraphicsBuffer* create_graphicsbuffer() = 0;
    // Redirects drawing into a buffer (null: back to the window); returns
    // the previous target.
    virtual GraphicsBuffer* set_render_target(GraphicsBuffer* buffer) = 0;
    virtual void* get_hdc() = 0;
    virtual void* get_hglrc() = 0;
};

// Projection set-up and layout/pixel conversions. The layout box is the part
// of the layout plane the window shows; the viewport box is the document's
// rectangle inside it.
class Viewport : public DeviceInterface {
public:
    // ---- In slot order ----
    virtual void set_perspective(const Box2& box, float fov_degrees, float aspect, float near_plane,
                                 float far_plane) = 0;
    virtual void set_ortho(const Box2& box, float left, float right, float top, float bottom, float near_plane,
                           float far_plane) = 0;
    virtual void set_ortho_pixel(const Box2& box, float near_plane, float far_plane) = 0;
    virtual Vector2 client_to_layout(Vector2 point) = 0;
    virtual Vector2 layout_to_client(Vector2 point) = 0;
    virtual Vector2 delta_client_to_layout(Vector2 delta) = 0;
    virtual Vector2 delta_layout_to_client(Vector2 delta) = 0;
    virtual Box2 get_layout() = 0;
    virtual Box2 get_viewport() = 0;
    virtual int get_width() = 0;
    virtual int get_height() = 0;
    virtual float get_pixel_aspect_ratio() = 0;
    virtual void set_pixel_aspect_ratio(float ratio) = 0;
    virtual void set_dimension(int x, int y, int width, int height) = 0;
    virtual void set_layout(const Box2& box) = 0;
    virtual void set_viewport(const Box2& box) = 0;
    virtual void activate() = 0;
};

// Simple 2-D drawing in layout units for authoring views.
class GuiDrawInterface : public DeviceInterface {
public:
    // ---- In slot order ----
    virtual void draw_layout(const float* rgb) = 0;
    virtual void begin_draw() = 0;
    virtual void end_draw() = 0;
    virtual void use_font(void* font) = 0;
    virtual void draw_text(Vector2 position, const char* text) = 0;
    virtual void set_color(const float* rgba) = 0;
    virtual void set_point_size(float size) = 0;
    virtual void draw_line(Vector2 from, Vector2 to) = 0;
    virtual void draw_point(Vector2 position) = 0;
    virtual void draw_grid(float width, float height, float spacing) = 0;
    virtual void draw_selection_box(Vector2 corner, Vector2 other_corner) = 0;
    virtual void draw_box(Vector2 corner, Vector2 other_corner) = 0;
    virtual void draw_marker(Vector2 centre, float radius) = 0;
};

// Read-pixels kinds of a graphics buffer.
enum ReadPixelsKind : int {
    kReadRgb = 1,      // 3 bytes per pixel
    kReadRgba = 2,     // 4 bytes per pixel
    kReadAlpha = 3,    // 1 byte per pixel
    kReadDepth = 4,    // 1 float per pixel
    kReadStencil = 5,  // 1 byte per pixel
};

// An off-screen drawing surface with its own viewport, and optionally a
// texture that receives a copy of each finished drawing. Its owner value
// (`get_owner`) is 1 while it is not usable and 0 after a successful init.
class GraphicsBuffer : public DeviceInterface {
public:
    // ---- In slot order, after the DeviceInterface operations ----
    virtual void set_device(DeviceDriver* device) = 0;
    // flags 1: keep a copy texture.
    virtual bool init(uint32_t flags, int width, int height) = 0;
    virtual void flush() = 0;
    virtual void bind_texture(DeviceDriver* device) = 0;
    // Reads the whole buffer bottom row first; kinds other than 1..5 read
    // nothing.
    virtual void read_pixels(int kind, void* destination) = 0;
    virtual void activate() = 0;
};

}  // namespace vistrada
