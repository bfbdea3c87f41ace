// The player's host over the platform layer: failures as message boxes (on
// stderr until a program turns graphical message boxes on), window events
// through the GL windows' queue. Every program that carries the launcher
// installs it at start-up.
#pragma once

#include "player/player_host.h"

namespace vistrada {

class PlatformPlayerHost : public PlayerHost {
public:
    void report_failure(const char* caption, const char* text, Icon icon) override;
    bool pump_window_events(DeviceDriver* device) override;
    int desktop_bits_per_pixel() override;
};

}  // namespace vistrada
