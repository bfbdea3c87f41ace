#include "platform/gl_window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace vistrada::platform {

namespace {

// The process's main context: made with the first window, shared by every
// later one, deleted with the last.
SDL_GLContext g_main_context = nullptr;
int g_sharing_contexts = 0;
uint32_t g_share_group = 0;  // counts the main contexts made so far
uint32_t g_quit_event = 0;

std::map<uint32_t, GlWindow*>& windows() {
    static std::map<uint32_t, GlWindow*> by_id;
    return by_id;
}

void set_context_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The GL driver (Mesa's DRI module and its EGL/GLX front ends) stays loaded
// until the process ends: unloading it when the last context goes would throw
// away memory it still holds, which leak checkers then cannot even name.
void pin_gl_driver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libEGL_mesa") ||
                         std::strstr(name, "libGLX_mesa") || std::strstr(name, "libgallium")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

bool driver_is(const char* name) {
    const char* current = SDL_GetCurrentVideoDriver();
    return current && std::strcmp(current, name) == 0;
}

}  // namespace

struct GlWindow::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// ---- Video subsystem -------------------------------------------------------

bool start_video() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // Escape and the close box are messages for the device window, not a
    // request to end the process.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!g_quit_event) g_quit_event = SDL_RegisterEvents(1);
    // SDL unloads the GL driver with the last GL window and loads it again for
    // the next; the setup dialog closes just before the demo window opens.
    // Holding one reference keeps the driver (and what it set up) loaded for
    // the life of the program. Drivers without GL simply refuse.
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

void prefer_offscreen_video() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

bool has_display() {
    // Without a display server to talk to, do not even start the video
    // subsystem (its probes only print complaints).
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !(driver && *driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
        return false;
    if (!start_video()) return false;
    return !driver_is("offscreen") && !driver_is("dummy");
}

std::vector<DisplayMode> list_display_modes() {
    std::vector<DisplayMode> modes;
    if (!start_video()) return modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        modes.push_back({mode.w, mode.h, int(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate, i});
    }
    // SDL lists the largest mode first; display drivers list the smallest.
    std::reverse(modes.begin(), modes.end());
    return modes;
}

int desktop_bits_per_pixel() {
    SDL_DisplayMode mode;
    if (!start_video() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return int(SDL_BITSPERPIXEL(mode.format));
}

// ---- Windows ---------------------------------------------------------------

std::unique_ptr<GlWindow> GlWindow::create(const Options& options, std::string& error) {
    if (!start_video()) {
        error = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    set_context_attributes();
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.popup) flags = (flags & ~SDL_WINDOW_RESIZABLE) | SDL_WINDOW_BORDERLESS;
    std::unique_ptr<GlWindow> made(new GlWindow());
    made->native_ = std::make_unique<Native>();
    Native& native = *made->native_;
    native.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!native.window) {
        error = std::string("cannot create a window: ") + SDL_GetError();
        return nullptr;
    }
    if (g_main_context) {
        SDL_GL_MakeCurrent(native.window, g_main_context);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    } else {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        g_main_context = SDL_GL_CreateContext(native.window);
        if (!g_main_context) {
            error = std::string("cannot create the main GL context: ") + SDL_GetError();
            SDL_DestroyWindow(native.window);
            native.window = nullptr;
            return nullptr;
        }
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        pin_gl_driver();
        ++g_share_group;
    }
    native.context = SDL_GL_CreateContext(native.window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!native.context) {
        error = std::string("cannot create a GL context: ") + SDL_GetError();
        made.reset();
        return nullptr;
    }
    ++g_sharing_contexts;
    if (!made->make_current()) {
        error = std::string("cannot make the GL context current: ") + SDL_GetError();
        return nullptr;
    }
    int double_buffer = 1;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &double_buffer);
    made->double_buffered_ = double_buffer != 0;
    // A shown window presents at the display's pace, as a swap does on a
    // desktop; a hidden one (frames read back into pictures) never waits.
    SDL_GL_SetSwapInterval(options.hidden ? 0 : 1);
    made->id_ = SDL_GetWindowID(native.window);
    windows()[made->id_] = made.get();
    return made;
}

GlWindow::~GlWindow() {
    if (!native_) return;
    windows().erase(id_);
    if (native_->context) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(native_->context);
        if (--g_sharing_contexts <= 0 && g_main_context) {
            SDL_GL_DeleteContext(g_main_context);
            g_main_context = nullptr;
            g_sharing_contexts = 0;
        }
    }
    if (native_->window) SDL_DestroyWindow(native_->window);
}

uint32_t gl_share_group() { return g_main_context ? g_share_group : 0; }

bool make_share_group_current() {
    if (!g_main_context) return false;
    if (SDL_GL_GetCurrentContext()) return true;
    if (windows().empty()) return false;
    return windows().begin()->second->make_current();
}

bool GlWindow::make_current() { return SDL_GL_MakeCurrent(native_->window, native_->context) == 0; }
void GlWindow::release_current() { SDL_GL_MakeCurrent(nullptr, nullptr); }
void GlWindow::swap() { SDL_GL_SwapWindow(native_->window); }

void GlWindow::get_drawable_size(int& width, int& height) const {
    SDL_GL_GetDrawableSize(native_->window, &width, &height);
}

void GlWindow::resize(int width, int height) { SDL_SetWindowSize(native_->window, width, height); }
void GlWindow::set_title(const std::string& title) { SDL_SetWindowTitle(native_->window, title.c_str()); }
std::string GlWindow::title() const { return SDL_GetWindowTitle(native_->window); }
void GlWindow::show() { SDL_ShowWindow(native_->window); }
void GlWindow::raise() { SDL_RaiseWindow(native_->window); }

bool GlWindow::enter_fullscreen(const DisplayMode& mode) {
    SDL_DisplayMode wanted;
    if (SDL_GetDisplayMode(0, mode.driver_index, &wanted) != 0) return false;
    if (SDL_SetWindowDisplayMode(native_->window, &wanted) != 0) return false;
    return SDL_SetWindowFullscreen(native_->window, SDL_WINDOW_FULLSCREEN) == 0;
}

void GlWindow::leave_fullscreen() { SDL_SetWindowFullscreen(native_->window, 0); }

void GlWindow::set_message_handler(std::function<void(const WindowMessage&)> handler) {
    handler_ = std::move(handler);
}

void GlWindow::dispatch(const WindowMessage& message) {
    const auto it = windows().find(message.window_id);
    if (it != windows().end() && it->second->handler_) it->second->handler_(message);
}

// ---- Messages --------------------------------------------------------------

namespace {

static_assert(keys::kF1 == SDLK_F1 && keys::kHome == SDLK_HOME && keys::kPageUp == SDLK_PAGEUP &&
              keys::kPageDown == SDLK_PAGEDOWN && keys::kRight == SDLK_RIGHT && keys::kLeft == SDLK_LEFT);

WindowMessage translate(const SDL_Event& event) {
    WindowMessage message;
    message.kind = WindowMessage::kOther;
    if (g_quit_event && event.type == g_quit_event) {
        message.kind = WindowMessage::kPostedQuit;
        message.window_id = event.user.windowID;
        return message;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        message.window_id = event.window.windowID;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            message.kind = WindowMessage::kClose;
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            message.kind = WindowMessage::kResized;
            message.width = event.window.data1;
            message.height = event.window.data2;
        }
        break;
    case SDL_KEYDOWN:
        message.window_id = event.key.windowID;
        message.kind = event.key.keysym.sym == SDLK_ESCAPE ? WindowMessage::kChar : WindowMessage::kKeyDown;
        message.key = event.key.keysym.sym == SDLK_ESCAPE ? 27 : int(event.key.keysym.sym);
        break;
    case SDL_QUIT:
        // The window system asks the whole program to end (for instance a
        // session logout): the same as closing the window.
        message.kind = WindowMessage::kClose;
        if (!windows().empty()) message.window_id = windows().begin()->first;
        break;
    default: break;
    }
    return message;
}

}  // namespace

int show_cursor(bool show) {
    if (!start_video()) return show ? 0 : -1;
    return SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) == SDL_ENABLE ? 0 : -1;
}

bool take_window_message(WindowMessage& message) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return false;
    message = translate(event);
    return true;
}

void post_quit_message(uint32_t window_id) {
    if (!start_video()) return;
    SDL_Event event{};
    event.type = g_quit_event;
    event.user.windowID = window_id;
    event.user.code = 0x806E;
    SDL_PushEvent(&event);
}

}  // namespace vistrada::platform
