/*
 * Keeps one process-wide host pointer and falls back to a built-in host that logs failures when
 * none is installed.
 */
#include "player/player_host.h"

#include <string>

#include "platform/debug_output.h"

namespace vistrada {

namespace {

// For programs without a window system: failures are only logged.
class DebugChannelHost : public PlayerHost {
public:
    void report_failure(const char* caption, const char* text, Icon) override {
        debug_output(std::string(caption) + ": " + text + "\n");
    }
    bool pump_window_events(DeviceDriver*) override { return true; }
    int desktop_bits_per_pixel() override { return 32; }
};

DebugChannelHost fallback_host;
PlayerHost* installed_host = nullptr;

}  // namespace

PlayerHost* install_player_host(PlayerHost* host) {
    // Handing back the old host lets a caller restore it; installing null brings the fallback
    // back.
    PlayerHost* previous = installed_host;
    installed_host = host;
    return previous;
}

// Looked up on each call, so a newly installed host answers from the next call.
PlayerHost& player_host() { return installed_host ? *installed_host : fallback_host; }

}  // namespace vistrada
