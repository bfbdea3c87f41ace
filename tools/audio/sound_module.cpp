#include "tools/audio/sound_module.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/dynamic_library.h"
#include "player/sound_library.h"

namespace vistrada::tools {

std::string default_sound_module() {
    std::error_code error;
    const auto here = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "fmod.so";
    if (!error && std::filesystem::exists(here)) return here.string();
    return VISTRADA_SOUND_MODULE;
}

bool bind_sound_module(SoundLibrary& library, const std::string& path, std::string& error) {
    // The module stays loaded until the process ends: the sound library's
    // entry points (and its audio thread) live in it. Held here rather than
    // forgotten, so that leak checkers see it is still in use.
    static auto* loaded = new std::vector<std::unique_ptr<DynamicLibrary>>;
    auto module = std::make_unique<DynamicLibrary>();
    if (!module->open(path)) {
        error = "cannot load the sound module '" + path + "': " + module->error();
        return false;
    }
    library.bind_from_module(*module);
    loaded->push_back(std::move(module));
    return true;
}

}  // namespace vistrada::tools
