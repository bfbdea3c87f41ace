// Zero-filled pages for a module image mapped by the program itself:
// readable, writable and executable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrada {

// Exactly at `address`, or null when that range is taken or not allowed.
void* allocate_executable_at(uintptr_t address, size_t size);
// Anywhere, preferring addresses below 2 GiB so that 32-bit address fields
// of the image can hold them; null when the memory cannot be had.
void* allocate_executable_anywhere(size_t size);
void free_executable(void* base, size_t size);

}  // namespace vistrada
