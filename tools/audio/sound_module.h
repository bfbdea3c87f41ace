// The sound module the tools play music through.
#pragma once

#include <string>

namespace vistrada {
class SoundLibrary;
}

namespace vistrada::tools {

// "fmod.so" next to this program, else the one this build made.
std::string default_sound_module();

// Loads the module (it stays loaded until the process ends: unloading it
// would unload the audio library it brought along, with that library's own
// state) and binds the library to it. False with `error` set when the module
// cannot be loaded.
bool bind_sound_module(SoundLibrary& library, const std::string& path, std::string& error);

}  // namespace vistrada::tools
