// Loader for 32-bit Windows module images (PE32 DLLs) kept in memory: maps
// the image into executable memory, applies its base relocations, fills its
// import slots through a resolver, calls its entry point, and finds exports
// by name or by export-table position.
//
// A loaded module is known by its base address, the start of the mapped
// image, which begins with a copy of the image's headers; every lookup reads
// those headers. An RVA is used only when it lies inside some section (from
// its virtual address up to its virtual size, or its raw-data size when the
// virtual size is 0) and the bytes read lie inside the mapped image;
// anything else counts as absent.
//
// On this machine the image's own code cannot run (it is 32-bit x86), so the
// program loads its carried ELF modules with MemoryLibrary instead; this
// loader maps, relocates and looks up PE32 images for the tools and tests,
// and calls entry points only through the hook it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vistrada {

// Flags of load_memory_module.
inline constexpr uint32_t kSkipRelocationAndEntry = 0x1;

// The value an import slot gets when its function cannot be found.
inline constexpr uint32_t kUnresolvedImport = 0xDEEDBEAF;

// One imported function: by name (with its hint) or by ordinal (name null).
struct PeImport {
    const char* library;
    const char* name;
    uint16_t ordinal_or_hint;
};

struct MemoryModuleHooks {
    // The 32-bit address for an import, or 0 when there is none.
    std::function<uint32_t(const PeImport& import)> resolve_import;
    // Calls the module's entry point at `entry` with (base, reason 1 =
    // process attach, reserved 0); returns its result, 0 meaning failure.
    std::function<int32_t(void* entry, void* base, uint32_t reason, void* reserved)> call_entry;
};

// The system's hooks: imports through the system loader (a library or
// function it cannot find, an ordinal, or an address that does not fit an
// import slot leaves the slot unresolved); the entry point is called on
// 32-bit x86 and refused (load fails) elsewhere.
const MemoryModuleHooks& system_memory_module_hooks();

// Maps the PE32 image of `size` bytes; returns its base address, or null
// when the image is malformed (truncated headers or sections, overlapping
// sections, relocation blocks that run past their section, an import table
// beyond any real module's), no memory can be had, or the entry point
// fails. Flag bit 0 skips relocation and the entry-point call.
void* load_memory_module(const void* image, size_t size, uint32_t flags,
                         const MemoryModuleHooks& hooks = system_memory_module_hooks());

// An export by name (exact, case-sensitive) or, for values below 1024, by
// its position in the export address table (position 0 is the first entry;
// the ordinal base is not subtracted). Null when absent.
void* get_memory_module_proc(void* base, const char* name_or_number);
void* get_memory_module_proc(void* base, int position);

// Unmaps a module from load_memory_module. Its entry point is not called and
// libraries its imports came from stay loaded.
void free_memory_module(void* base);

}  // namespace vistrada
