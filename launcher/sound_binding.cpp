// The launcher binds the sound library from the PE32 image it mapped; the
// player only declares the binding, since it knows nothing of PE32 images.
#include "launcher/memory_module.h"
#include "player/sound_library.h"

namespace vistrada {

bool SoundLibrary::bind_from_memory_module(void* pe_module_base) {
    return bind([pe_module_base](const char* name) { return get_memory_module_proc(pe_module_base, name); });
}

}  // namespace vistrada
