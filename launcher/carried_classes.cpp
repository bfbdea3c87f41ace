/*
 * Hands the descriptors of the built-in device, image effects, importers and scene player to a
 * ClassRegistry, one call each. The launcher calls it before the effect modules add their own
 * classes and before the player is initialised.
 */
#include "launcher/carried_classes.h"

#include "device/opengl_device.h"
#include "effects/extended_image_effect.h"
#include "effects/jpg_importer.h"
#include "effects/png_importer.h"
#include "effects/simple_image_effect.h"
#include "player/class_registry.h"
#include "scene_player/vantor_player_effect.h"
#include "scene_player/vantor_scene_importer.h"

namespace vistrada {

void register_carried_classes(ClassRegistry& registry) {
    registry.register_class(OpenGLDeviceC::descriptor());
    registry.register_class(SimpleImageEffectC::descriptor());
    registry.register_class(ExtendedImageEffectC::descriptor());
    registry.register_class(JPGImporterC::descriptor());
    registry.register_class(PNGImporterC::descriptor());
    registry.register_class(VantorSceneImporterC::descriptor());
    registry.register_class(VantorPlayerEffectC::descriptor());
}

}  // namespace vistrada
