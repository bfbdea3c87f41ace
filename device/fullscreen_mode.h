// Which display mode a full-screen device takes.
#pragma once

#include <optional>
#include <vector>

#include "platform/gl_window.h"

namespace vistrada {

// The first mode, from index 1 on in the display's order, whose depth equals
// the wanted one exactly and whose width and height are both at least the
// wanted ones. No preference for the smallest fit and no refresh-rate
// condition: the first fit wins. Index 0 is never a candidate, except on a
// display that has no other mode.
std::optional<platform::DisplayMode> find_fullscreen_mode(const std::vector<platform::DisplayMode>& modes,
                                                          int width, int height, int bits_per_pixel);

}  // namespace vistrada
