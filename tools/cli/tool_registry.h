// The class registry the vistrada tool loads documents with: the classes the
// program carries, the framework's own, and optionally a plug-in directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vistrada {
class ClassRegistry;
struct Document;
}  // namespace vistrada

namespace vistrada::tools {

void setup_registry(ClassRegistry& registry, const std::string& plugin_directory = {});

// Sets up the registry for a command and reports, as "vistrada CMD: ..."
// lines, the plug-in modules that did not load with the loader's reason.
// Returns 0, or kNoInput when the plug-in directory cannot be read.
int setup_command_registry(const std::string& command, ClassRegistry& registry, const std::string& plugin_directory);

// What a load status means, as the tool's help lists it.
std::string load_status_meaning(uint32_t status);

// Loads a document for a command: 0, or the player's load status after the
// player's report and, when a class is missing, a line naming it and the
// modules beside the document that --plugins would load.
int load_command_document(const std::string& command, const std::string& path, ClassRegistry& registry,
                          Document& document);
// The same around any load of the document at `path` (the player's own).
int load_with_hints(const std::string& command, const std::string& path, const std::function<uint32_t()>& load);

}  // namespace vistrada::tools
