// The plug-in classes the program carries, registered in the launcher's
// fixed order: the OpenGL device, the image effects, the image importers and
// the scene classes. The framework's own classes ("Scene", "Scene to Image",
// "Scene Effect") are added by the player's init.
#pragma once

namespace vistrada {

class ClassRegistry;

void register_carried_classes(ClassRegistry& registry);

}  // namespace vistrada
