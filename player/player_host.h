// What the player core asks of the program that runs it: showing failures
// the user must see, pumping the window system's events, and the desktop's
// colour depth. The core never knows which window class it runs in or how a
// failure is shown: halcyra and `vistrada play` answer with message boxes and
// the device's window, the tools with stderr (launcher/platform_player_host).
#pragma once

namespace vistrada {

class DeviceDriver;

class PlayerHost {
public:
    enum class Icon { kNone, kError };

    virtual ~PlayerHost() = default;
    // A failure with its caption ("Load Error", "Error", "FMOD Error").
    virtual void report_failure(const char* caption, const char* text, Icon icon) = 0;
    // Handles every pending window event; false once the device's window (or
    // the whole program) was asked to quit, leaving later events queued.
    virtual bool pump_window_events(DeviceDriver* device) = 0;
    // Bits per pixel of the desktop, for windowed devices.
    virtual int desktop_bits_per_pixel() = 0;
};

// Installs the program's host (the caller keeps it alive) and returns the
// one it replaces. Without one, failures go to the debug channel ("Caption:
// text"), no events are pumped and the desktop counts as 32 bits per pixel.
PlayerHost* install_player_host(PlayerHost* host);
PlayerHost& player_host();

}  // namespace vistrada
