// The framework's built-in classes, registered by the player's init in this
// order: "Scene", "Scene to Image", "Scene Effect".
#pragma once

namespace vistrada {

class ClassRegistry;

void register_framework_classes(ClassRegistry& registry);

}  // namespace vistrada
