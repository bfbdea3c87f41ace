/*
 * Prepares each graphics driver in a document's device list: it sets the viewport boxes to the
 * composition's layout size, then initialises the driver full screen or windowed. The document
 * must have a composition and a device list, as both are dereferenced unchecked. The first failure
 * is reported and ends the loop, leaving earlier drivers initialised.
 */
#include "player/device_setup.h"

#include "player/composition.h"
#include "player/device_context.h"
#include "player/device_driver.h"
#include "player/document.h"
#include "player/player_host.h"

namespace vistrada {

namespace {
constexpr int kControlId = 123;
}

bool init_graphics_devices(Document& document, DeviceSettings& settings) {
    const Composition& composition = *document.composition;
    const int width = composition.get_layout_width();
    const int height = composition.get_layout_height();
    DeviceContext& devices = *document.devices;
    for (int i = 0; i < devices.get_count(); ++i) {
        auto* device = dynamic_cast<DeviceDriver*>(devices.get(i));
        // Other kinds of device are skipped without counting as a failure.
        if (!device || !(device->get_super_class_id() == super_class::kDeviceDriver)) continue;
        const int depth = player_host().desktop_bits_per_pixel();
        if (auto* viewport = static_cast<Viewport*>(device->query_interface(super_class::kViewport))) {
            const Box2 document_box{{0, 0}, {float(width), float(height)}};
            viewport->set_layout(document_box);
            viewport->set_viewport(document_box);
        }
        bool ok;
        if (settings.fullscreen) {
            // One missing dimension replaces both, and the choice is written back to the caller's
            // settings: 1024 x 0 with a 640 x 480 layout becomes 640 x 480.
            if (settings.fullscreen_width == 0 || settings.fullscreen_height == 0) {
                settings.fullscreen_width = width;
                settings.fullscreen_height = height;
            }
            ok = device->init(settings.instance, nullptr, kControlId, kDeviceModeFullscreen, settings.fullscreen_width,
                              settings.fullscreen_height, depth, settings.context);
        } else {
            // Here each dimension falls back separately and the settings stay unchanged: 800 x 0
            // with that layout opens 800 x 480.
            const int window_width = settings.window_width > 0 ? settings.window_width : width;
            const int window_height = settings.window_height > 0 ? settings.window_height : height;
            ok = device->init(settings.instance, nullptr, kControlId, kDeviceModeWindowed, window_width, window_height,
                              depth, settings.context);
        }
        if (!ok) {
            player_host().report_failure("Error",
                                         settings.fullscreen ? "Could not initialise graphics device (init fullscreen)."
                                                             : "Could not initialise graphics device (init windowed).",
                                         PlayerHost::Icon::kNone);
            return false;
        }
    }
    // Also reached when the list holds no graphics driver.
    return true;
}

}  // namespace vistrada
