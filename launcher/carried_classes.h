// The plug-in classes the program carries, registered in the launcher's
// fixed order: the OpenGL device, the image effects and the image importers
// (the 3-D scene importer and player will follow them). The framework's own
// classes ("Scene", "Scene to Image", "Scene Effect") are added by the
// player's init.
#pragma once

namespace vistrada {

class ClassRegistry;

void register_carried_classes(ClassRegistry& registry);

}  // namespace vistrada
