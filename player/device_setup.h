// Opening the document's graphics devices the way the player does before
// its first frame.
#pragma once

namespace vistrada {

struct Document;

struct DeviceSettings {
    void* instance = nullptr;
    bool fullscreen = false;
    // Full screen: the chosen resolution (0: the composition's layout size).
    int fullscreen_width = 0;
    int fullscreen_height = 0;
    // Windowed: the window's size (0: the composition's layout size, which
    // is what the player always uses).
    int window_width = 0;
    int window_height = 0;
    // Handed to the device's init as its context pointer.
    void* context = nullptr;
};

// For every graphics device driver of the document: the viewport's layout
// and viewport boxes become the document rectangle, then the device opens
// its window (mode 3 full screen, else mode 2), control id 123, with the
// screen's colour depth. A device that fails shows "Could not initialise
// graphics device (init fullscreen)." or "(init windowed)." with caption
// "Error" and the result is false.
bool init_graphics_devices(Document& document, DeviceSettings& settings);

}  // namespace vistrada
