/*
 * Hands the registry the descriptors of three scene classes; a further built-in class needs its
 * include and its call here.
 */
#include "player/framework_classes.h"

#include "player/class_registry.h"
#include "player/scene_effect.h"
#include "player/scene_import.h"
#include "player/scene_to_image_import.h"

namespace vistrada {

void register_framework_classes(ClassRegistry& registry) {
    registry.register_class(SceneImport::descriptor());
    registry.register_class(SceneToImageImport::descriptor());
    registry.register_class(SceneEffect::descriptor());
}

}  // namespace vistrada
