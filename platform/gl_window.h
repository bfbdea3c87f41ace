// Windows with an OpenGL context, the window message queue and display
// modes: the window system underneath the OpenGL device. Every context
// shares textures and display lists with the process's main context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistrada::platform {

// Starts the video subsystem once; false when there is no usable video
// driver. Without a display, SDL's "offscreen" driver still gives real GL
// contexts.
bool start_video();
// Chooses the off-screen driver when nothing else was asked for, for
// programs that only render into pictures.
void prefer_offscreen_video();
// True when windows appear on a screen (not the off-screen or dummy driver).
bool has_display();

// Every GL context of the process shares one set of GL objects, made with
// the first window and gone with the last. Its number (0 while there is
// none) changes each time it is made anew, so that whoever keeps GL names
// between frames can tell that they no longer exist.
uint32_t gl_share_group();
// For releasing GL objects outside drawing: makes a window's context current
// when none is. False when there is no share group (its objects are gone).
bool make_share_group_current();

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    int refresh_rate = 0;
    int driver_index = 0;  // the window system's own index of the mode
};

// The display's modes in ascending order of size, as display drivers list
// them. Empty when the video subsystem does not run.
std::vector<DisplayMode> list_display_modes();
// The desktop's colour depth in bits per pixel (0 when unknown).
int desktop_bits_per_pixel();

// Key codes of kKeyDown messages for keys without a character.
namespace keys {
inline constexpr int kF1 = 0x4000003A;
inline constexpr int kHome = 0x4000004A;
inline constexpr int kPageUp = 0x4000004B;
inline constexpr int kPageDown = 0x4000004E;
inline constexpr int kRight = 0x4000004F;
inline constexpr int kLeft = 0x40000050;
}  // namespace keys

struct WindowMessage {
    enum Kind { kNone, kPostedQuit, kClose, kKeyDown, kChar, kResized, kOther };
    Kind kind = kNone;
    uint32_t window_id = 0;
    // kKeyDown, kChar: the key's character code (27 = Escape, lower-case
    // letters), or one of `keys` for a key without one.
    int key = 0;
    int width = 0;
    int height = 0;
};

class GlWindow {
public:
    struct Options {
        std::string title;
        int width = 0;
        int height = 0;
        bool popup = false;   // no border or caption (full screen)
        bool hidden = false;  // never shown (render into pictures only)
    };

    // Null (with `error` set) when the window or its context cannot be made.
    static std::unique_ptr<GlWindow> create(const Options& options, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool make_current();
    static void release_current();
    void swap();
    uint32_t id() const { return id_; }
    void get_drawable_size(int& width, int& height) const;
    bool double_buffered() const { return double_buffered_; }
    void resize(int width, int height);
    void set_title(const std::string& title);
    std::string title() const;
    void show();
    void raise();
    // Switches the display to the mode with the window full screen; false
    // when the window system refuses.
    bool enter_fullscreen(const DisplayMode& mode);
    void leave_fullscreen();
    // The window procedure: called for every message of this window taken
    // from the queue and dispatched.
    void set_message_handler(std::function<void(const WindowMessage&)> handler);

    // Dispatches a message to its window's handler.
    static void dispatch(const WindowMessage& message);

private:
    GlWindow() = default;

    struct Native;
    std::unique_ptr<Native> native_;
    uint32_t id_ = 0;
    bool double_buffered_ = true;
    std::function<void(const WindowMessage&)> handler_;
};

// Hides or shows the mouse cursor; returns a display count like the
// original system's: at or above 0 while shown, below 0 while hidden.
int show_cursor(bool show);

// Takes the next waiting message, if any (the player's loop).
bool take_window_message(WindowMessage& message);
// Posts the quit message (0x806E) to a window.
void post_quit_message(uint32_t window_id);

}  // namespace vistrada::platform
