#include "launcher/carried_classes.h"

#include "device/opengl_device.h"
#include "effects/extended_image_effect.h"
#include "player/class_registry.h"

namespace vistrada {

void register_carried_classes(ClassRegistry& registry) {
    registry.register_class(OpenGLDeviceC::descriptor());
    registry.register_class(ExtendedImageEffectC::descriptor());
}

}  // namespace vistrada
