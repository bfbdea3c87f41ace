#include "device/fullscreen_mode.h"

namespace vistrada {

std::optional<platform::DisplayMode> find_fullscreen_mode(const std::vector<platform::DisplayMode>& modes,
                                                          int width, int height, int bits_per_pixel) {
    // A display with a single mode (common for virtual and Wayland displays)
    // offers it as the candidate; otherwise index 0 is passed over.
    for (size_t i = modes.size() > 1 ? 1 : 0; i < modes.size(); ++i) {
        const platform::DisplayMode& mode = modes[i];
        if (mode.bits_per_pixel == bits_per_pixel && unsigned(mode.width) >= unsigned(width) &&
            unsigned(mode.height) >= unsigned(height))
            return mode;
    }
    return std::nullopt;
}

}  // namespace vistrada
