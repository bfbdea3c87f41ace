#include "platform/resources.h"

#include <strings.h>

// Programs that carry resources define this table (generated at build time);
// the others see an empty one.
extern "C" {
__attribute__((weak)) extern const vistrada::platform::ResourceEntry vistrada_resources[];
__attribute__((weak)) extern const size_t vistrada_resource_count;
}

namespace vistrada::platform {

std::span<const ResourceEntry> program_resources() {
    if (!&vistrada_resource_count || !vistrada_resources) return {};
    return {vistrada_resources, vistrada_resource_count};
}

std::optional<Resource> find_resource(std::span<const ResourceEntry> table, const char* type, const char* name) {
    for (const ResourceEntry& entry : table)
        if (strcasecmp(entry.type, type) == 0 && strcasecmp(entry.name, name) == 0)
            return Resource{entry.data, entry.size};
    return std::nullopt;
}

}  // namespace vistrada::platform
