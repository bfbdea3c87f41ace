#include "device/fullscreen_mode.h"

namespace vistrada {

std::optional<platform::DisplayMode> find_fullscreen_mode(const std::vector<platform::DisplayMode>& modes,
                                                          int width, int height, int bits_per_pixel) {
    for (size_t i = 1; i < modes.size(); ++i) {
        const platform::DisplayMode& mode = modes[i];
        if (mode.bits_per_pixel == bits_per_pixel && unsigned(mode.width) >= unsigned(width) &&
            unsigned(mode.height) >= unsigned(height))
            return mode;
    }
    return std::nullopt;
}

}  // namespace vistrada
