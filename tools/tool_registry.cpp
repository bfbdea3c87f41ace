#include "tools/tool_registry.h"

#include "launcher/carried_classes.h"
#include "player/class_registry.h"
#include "player/framework_classes.h"

namespace vistrada::tools {

void setup_registry(ClassRegistry& registry, const std::string& plugin_directory) {
    // Directory modules first, so that they can replace carried classes.
    if (!plugin_directory.empty()) registry.load_plugins(plugin_directory.c_str());
    register_carried_classes(registry);
    register_framework_classes(registry);
}

}  // namespace vistrada::tools
