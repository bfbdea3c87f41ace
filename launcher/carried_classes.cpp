#include "launcher/carried_classes.h"

#include "device/opengl_device.h"
#include "effects/extended_image_effect.h"
#include "effects/jpg_importer.h"
#include "effects/png_importer.h"
#include "effects/simple_image_effect.h"
#include "player/class_registry.h"

namespace vistrada {

void register_carried_classes(ClassRegistry& registry) {
    registry.register_class(OpenGLDeviceC::descriptor());
    registry.register_class(SimpleImageEffectC::descriptor());
    registry.register_class(ExtendedImageEffectC::descriptor());
    registry.register_class(JPGImporterC::descriptor());
    registry.register_class(PNGImporterC::descriptor());
}

}  // namespace vistrada
