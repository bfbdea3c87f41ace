// Resources carried inside the executable: blobs linked in at build time,
// found by (type, name) and used in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vistrada::platform {

struct Resource {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct ResourceEntry {
    const char* type;  // "DMO", "MP3", "DLL", "BITMAP"
    const char* name;  // compared without regard to case
    const uint8_t* data;
    size_t size;
};

// The program's own resources (none in programs that embed none).
std::span<const ResourceEntry> program_resources();

// Finds a resource of a table; types and names compare case-insensitively.
std::optional<Resource> find_resource(std::span<const ResourceEntry> table, const char* type, const char* name);

}  // namespace vistrada::platform
