/*
 * Connects the player to the platform layer and keeps one host registered for as long as the
 * program's static objects live.
 */
#include "launcher/platform_player_host.h"

#include "platform/gl_window.h"
#include "platform/message_box.h"
#include "player/device_driver.h"

namespace vistrada {

namespace {

// Installed before anything runs, in every program that carries the launcher.
struct Installation {
    PlatformPlayerHost host;
    Installation() { install_player_host(&host); }
    // The body runs before the member host is destroyed, so the player is never left with a
    // pointer to a dead host.
    ~Installation() { install_player_host(nullptr); }
} installation;

}  // namespace

void PlatformPlayerHost::report_failure(const char* caption, const char* text, Icon icon) {
    show_message_box(caption, text, icon == Icon::kError ? MessageIcon::kError : MessageIcon::kNone);
}

bool PlatformPlayerHost::pump_window_events(DeviceDriver* device) {
    const auto* window = device ? static_cast<platform::GlWindow*>(device->get_hwnd()) : nullptr;
    const uint32_t window_id = window ? window->id() : 0;
    platform::WindowMessage message;
    while (platform::take_window_message(message)) {
        platform::GlWindow::dispatch(message);
        // Quits for other windows are dispatched and passed over. Without a device window_id is 0,
        // so only a quit with id 0 ends the loop.
        if (message.kind == platform::WindowMessage::kPostedQuit &&
            (message.window_id == window_id || message.window_id == 0))
            return false;
    }
    return true;
}

int PlatformPlayerHost::desktop_bits_per_pixel() { return platform::desktop_bits_per_pixel(); }

}  // namespace vistrada
