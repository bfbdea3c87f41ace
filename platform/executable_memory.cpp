/*
 * Maps and unmaps private anonymous pages, at one exact address or wherever there is room. The
 * caller must remember the size, which unmapping needs.
 */
#include "platform/executable_memory.h"

#include <sys/mman.h>

namespace vistrada {

namespace {

constexpr int kProtection = PROT_READ | PROT_WRITE | PROT_EXEC;
constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

}  // namespace

void* allocate_executable_at(uintptr_t address, size_t size) {
    if (address == 0 || size == 0) return nullptr;
    void* wanted = reinterpret_cast<void*>(address);
    // Fails if the range overlaps an existing mapping, where plain MAP_FIXED would silently
    // replace it.
    void* base = mmap(wanted, size, kProtection, kFlags | MAP_FIXED_NOREPLACE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (base != wanted) {  // a kernel that only took the address as a hint
        munmap(base, size);
        return nullptr;
    }
    return base;
}

void* allocate_executable_anywhere(size_t size) {
    if (size == 0) return nullptr;
#ifdef MAP_32BIT
    // Without room in the low range, the unrestricted mapping below is tried.
    void* low = mmap(nullptr, size, kProtection, kFlags | MAP_32BIT, -1, 0);
    if (low != MAP_FAILED) return low;
#endif
    void* base = mmap(nullptr, size, kProtection, kFlags, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

void free_executable(void* base, size_t size) {
    if (base && size) munmap(base, size);
}

}  // namespace vistrada
