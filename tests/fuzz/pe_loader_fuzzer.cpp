// libFuzzer target: any byte string handed to the PE32 image loader must map
// or be refused, and every lookup in what maps must answer or be null, never
// crash, hang or touch memory outside the image. Entry points go to a hook
// that only answers; imports resolve to made-up addresses.
#include <cstddef>
#include <cstdint>

#include "launcher/memory_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vistrada::MemoryModuleHooks hooks{
        [](const vistrada::PeImport& import) -> uint32_t {
            return import.name && import.name[0] == 'h' ? 0x10001000u : 0u;
        },
        [](void*, void*, uint32_t, void*) -> int32_t { return 1; }};
    for (const uint32_t flags : {0u, vistrada::kSkipRelocationAndEntry}) {
        void* base = vistrada::load_memory_module(data, size, flags, hooks);
        if (!base) continue;
        for (int position = 0; position < 4; ++position) vistrada::get_memory_module_proc(base, position);
        vistrada::get_memory_module_proc(base, "get_api_version");
        vistrada::get_memory_module_proc(base, "_FSOUND_Init@12");
        vistrada::free_memory_module(base);
    }
    return 0;
}
