/*
 * Picks a default sound module and binds a SoundLibrary to a module loaded from a path.
 */
#include "tools/sound_module.h"

#include <filesystem>

#include "launcher/sound_library.h"
#include "platform/dynamic_library.h"

namespace vistrada::tools {

std::string default_sound_module() {
    std::error_code error;
    const auto here = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "fmod.so";
    // If the link cannot be read, the path shrinks to a bare file name in the working directory;
    // testing error first keeps that from being used.
    if (!error && std::filesystem::exists(here)) return here.string();
    return VISTRADA_SOUND_MODULE;
}

bool bind_sound_module(SoundLibrary& library, const std::string& path, std::string& error) {
    auto* module = new DynamicLibrary;  // kept until the process ends
    if (!module->open(path)) {
        error = "cannot load the sound module '" + path + "': " + module->error();
        delete module;
        return false;
    }
    library.bind_from_module(*module);
    return true;
}

}  // namespace vistrada::tools
