// The class registry the vistrada tool loads documents with: the classes the
// program carries, the framework's own, and optionally a plug-in directory.
#pragma once

#include <string>

namespace vistrada {
class ClassRegistry;
}

namespace vistrada::tools {

void setup_registry(ClassRegistry& registry, const std::string& plugin_directory = {});

}  // namespace vistrada::tools
