// PE32 image loader.
//
//   Reading the headers  - PeLayout: the few header fields the loader uses
//   Mapped images        - MappedImage: checked reads and writes by RVA
//   Loading              - sections, relocations, imports, entry point
//   Lookups              - exports by name and by position
#include "launcher/memory_module.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "platform/debug_output.h"
#include "platform/dynamic_library.h"
#include "platform/executable_memory.h"

namespace vistrada {

namespace {

// ============================================================================
// Reading the headers
// ============================================================================

constexpr size_t kNtHeadersSize = 248;  // signature 4 + file header 20 + optional header 224
constexpr size_t kSectionHeaderSize = 40;
constexpr uint16_t kPe32Magic = 0x10B;
// Larger images are refused: a 32-bit process could not map them either.
constexpr uint64_t kMaxImageSize = uint64_t{1} << 30;
// Ordinals are 16 bits wide: no export table holds more names than this.
constexpr uint64_t kMaxExportNames = 65536;
// Far beyond any real module; a hostile image could otherwise make the
// import walk revisit the same tables without end.
constexpr uint64_t kMaxImportLibraries = 65536;
constexpr uint64_t kMaxImports = uint64_t{1} << 20;

uint16_t le16(const uint8_t* p) { return read_little_endian<uint16_t>(p); }
uint32_t le32(const uint8_t* p) { return read_little_endian<uint32_t>(p); }

struct Section {
    uint32_t virtual_address;
    uint32_t virtual_size;
    uint32_t raw_size;
    uint32_t raw_pointer;

    // The extent the address check uses.
    uint64_t checked_end() const { return uint64_t{virtual_address} + (virtual_size ? virtual_size : raw_size); }
    // The extent the mapping needs.
    uint64_t mapped_end() const { return uint64_t{virtual_address} + std::max(virtual_size, raw_size); }
};

struct DataDirectory {
    uint32_t rva;
    uint32_t size;
};

struct PeLayout {
    uint32_t entry_rva;
    uint32_t image_base;
    uint32_t headers_size;
    DataDirectory exports, imports, relocations;
    std::vector<Section> sections;
    uint64_t image_size;  // the largest section end (at least the headers)
};

// The sections that hold any bytes, in address order.
std::vector<Section> sections_by_address(const std::vector<Section>& sections) {
    std::vector<Section> sorted;
    for (const Section& section : sections)
        if (section.mapped_end() > section.virtual_address) sorted.push_back(section);
    std::sort(sorted.begin(), sorted.end(),
              [](const Section& a, const Section& b) { return a.virtual_address < b.virtual_address; });
    return sorted;
}

// Reads the headers of an image of `size` bytes. False for anything that is
// not a well-formed PE32 image: a missing signature, headers or section data
// that run past the end, sections on top of the headers or of each other, a
// huge image.
// `mapped`: the headers of a loaded image, whose section data were checked
// when it was loaded and now lie at their RVAs.
bool read_layout(const uint8_t* bytes, size_t size, PeLayout& layout, bool mapped = false) {
    if (!bytes || size < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    const uint64_t nt = le32(bytes + 60);
    if (nt + kNtHeadersSize > size) return false;
    const uint8_t* headers = bytes + nt;
    if (std::memcmp(headers, "PE\0\0", 4) != 0) return false;
    const uint8_t* file_header = headers + 4;
    const uint8_t* optional = headers + 24;
    if (le16(optional) != kPe32Magic) return false;
    const uint16_t section_count = le16(file_header + 2);
    const uint64_t section_table = nt + kNtHeadersSize;
    const uint64_t headers_end = section_table + uint64_t{section_count} * kSectionHeaderSize;
    layout.entry_rva = le32(optional + 16);
    layout.image_base = le32(optional + 28);
    layout.headers_size = le32(optional + 60);
    if (headers_end > layout.headers_size || layout.headers_size > size) return false;
    const uint8_t* directories = optional + 96;
    layout.exports = {le32(directories), le32(directories + 4)};
    layout.imports = {le32(directories + 8), le32(directories + 12)};
    layout.relocations = {le32(directories + 40), le32(directories + 44)};

    layout.sections.clear();
    layout.sections.reserve(section_count);
    layout.image_size = layout.headers_size;
    for (uint16_t i = 0; i < section_count; ++i) {
        const uint8_t* header = bytes + section_table + uint64_t{i} * kSectionHeaderSize;
        const Section section{le32(header + 12), le32(header + 8), le32(header + 16), le32(header + 20)};
        if (!mapped && section.raw_size && section.raw_pointer &&
            uint64_t{section.raw_pointer} + section.raw_size > size)
            return false;
        if (section.mapped_end() > section.virtual_address && section.virtual_address < layout.headers_size)
            return false;
        layout.image_size = std::max(layout.image_size, section.mapped_end());
        layout.sections.push_back(section);
    }
    if (layout.image_size > kMaxImageSize) return false;
    // Sections keep their table order (the first that holds an RVA is its
    // section), but they may not share addresses: each byte of the image
    // comes from at most one section.
    const std::vector<Section> by_address = sections_by_address(layout.sections);
    for (size_t i = 1; i < by_address.size(); ++i)
        if (by_address[i - 1].mapped_end() > by_address[i].virtual_address) return false;
    return true;
}

// ============================================================================
// Mapped images
// ============================================================================

class MappedImage {
public:
    MappedImage(uint8_t* base, const PeLayout& layout)
        : base_(base), layout_(layout), by_address_(sections_by_address(layout.sections)) {}

    // Sections do not overlap, so the last one starting at or below the RVA
    // is the only candidate.
    const Section* section_of(uint64_t rva) const {
        auto after = std::upper_bound(by_address_.begin(), by_address_.end(), rva,
                                      [](uint64_t value, const Section& section) { return value < section.virtual_address; });
        if (after == by_address_.begin()) return nullptr;
        const Section& section = *(after - 1);
        return rva < section.checked_end() ? &section : nullptr;
    }
    bool in_section(uint64_t rva) const { return section_of(rva) != nullptr; }
    // `length` bytes at a valid RVA, inside the mapping.
    bool readable(uint64_t rva, uint64_t length) const {
        return in_section(rva) && rva + length <= layout_.image_size;
    }
    uint16_t u16(uint64_t rva) const { return le16(base_ + rva); }
    uint32_t u32(uint64_t rva) const { return le32(base_ + rva); }
    void put_u32(uint64_t rva, uint32_t value) { write_little_endian(base_ + rva, value); }
    // A zero-terminated string at a valid RVA that ends inside the mapping.
    const char* string_at(uint64_t rva) const {
        if (!in_section(rva) || rva >= layout_.image_size) return nullptr;
        const void* end = std::memchr(base_ + rva, 0, layout_.image_size - rva);
        return end ? reinterpret_cast<const char*>(base_ + rva) : nullptr;
    }
    void* address(uint64_t rva) const { return base_ + rva; }

private:
    uint8_t* base_;
    const PeLayout& layout_;
    std::vector<Section> by_address_;
};

// ============================================================================
// Loading
// ============================================================================

// Adds the distance from the preferred base to every 32-bit absolute
// address the relocation blocks list. Blocks follow each other from the
// directory's RVA to a block with page RVA 0 or the end of their section.
bool apply_relocations(MappedImage& image, const PeLayout& layout, uint32_t delta) {
    const Section* section = image.section_of(layout.relocations.rva);
    if (!section) return true;  // no relocation data
    const uint64_t end = section->checked_end();
    uint64_t block = layout.relocations.rva;
    while (block < end) {
        if (block + 8 > end || !image.readable(block, 8)) return false;
        const uint32_t page = image.u32(block);
        const uint32_t block_size = image.u32(block + 4);
        if (page == 0) break;
        if (block_size < 8 || block + block_size > end || !image.readable(block, block_size)) return false;
        if (image.in_section(page)) {
            for (uint64_t entry = block + 8; entry + 2 <= block + block_size; entry += 2) {
                const uint16_t value = image.u16(entry);
                if (value >> 12 != 3) continue;  // only 32-bit absolute addresses are used
                const uint64_t target = uint64_t{page} + (value & 0xFFF);
                if (image.readable(target, 4)) image.put_u32(target, image.u32(target) + delta);
            }
        }
        block += block_size;
    }
    return true;
}

// False for an import table that is too large to be real.
bool resolve_imports(MappedImage& image, const PeLayout& layout, const MemoryModuleHooks& hooks) {
    if (layout.imports.rva == 0) return true;
    uint64_t imports = 0;
    for (uint64_t descriptor = layout.imports.rva, count = 0;; descriptor += 20, ++count) {
        if (!image.readable(descriptor, 20)) return true;
        const uint32_t name_rva = image.u32(descriptor + 12);
        if (name_rva == 0) return true;
        if (count == kMaxImportLibraries) return false;
        const char* library = image.string_at(name_rva);
        const uint32_t lookup_rva = image.u32(descriptor);
        const uint32_t slots_rva = image.u32(descriptor + 16);
        if (!library || !image.in_section(slots_rva)) continue;
        // The lookup table names the imports; without one, the slots do
        // until they are overwritten.
        const uint32_t names_rva = lookup_rva && image.in_section(lookup_rva) ? lookup_rva : slots_rva;
        // A lookup table must end before the slots it fills begin: read on,
        // it would name the values just written into them.
        const uint64_t entry_limit = names_rva < slots_rva ? (slots_rva - names_rva) / 4 : UINT64_MAX;
        for (uint64_t i = 0; i < entry_limit; ++i) {
            const uint64_t entry_rva = names_rva + i * 4;
            const uint64_t slot_rva = slots_rva + i * 4;
            if (!image.readable(entry_rva, 4) || !image.readable(slot_rva, 4)) break;
            const uint32_t entry = image.u32(entry_rva);
            if (entry == 0) break;
            if (++imports > kMaxImports) return false;
            uint32_t address = 0;
            if (entry & 0x80000000u) {
                if (hooks.resolve_import)
                    address = hooks.resolve_import({library, nullptr, static_cast<uint16_t>(entry & 0xFFFF)});
            } else if (const char* name = image.string_at(uint64_t{entry} + 2);
                       name && image.readable(entry, 2) && hooks.resolve_import) {
                address = hooks.resolve_import({library, name, image.u16(entry)});
            }
            image.put_u32(slot_rva, address ? address : kUnresolvedImport);
        }
    }
}

// ---- System hooks ----------------------------------------------------------

uint32_t resolve_with_system_loader(const PeImport& import) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<DynamicLibrary>> libraries;  // kept until exit
    if (!import.name) return 0;  // shared objects have no ordinals
    std::lock_guard lock(mutex);
    auto& library = libraries[import.library];
    if (!library) {
        library = std::make_unique<DynamicLibrary>();
        if (!library->open(import.library))
            debug_output(std::string("memory module: cannot load ") + import.library + ": " + library->error() + "\n");
    }
    const auto address = reinterpret_cast<uintptr_t>(library->symbol(import.name));
    return address <= 0xFFFFFFFFu ? static_cast<uint32_t>(address) : 0;
}

int32_t call_entry_point(void* entry, void* base, uint32_t reason, void* reserved) {
#if defined(__i386__)
    using EntryPoint = int(__attribute__((stdcall))*)(void*, uint32_t, void*);
    return reinterpret_cast<EntryPoint>(entry)(base, reason, reserved);
#else
    debug_output("memory module: the entry point of a 32-bit x86 module cannot run on this machine\n");
    return 0;
#endif
}

bool read_mapped_layout(void* base, PeLayout& layout) {
    // The headers were checked when the image was loaded; their copy at the
    // base is as long as they say.
    if (!base) return false;
    const auto* bytes = static_cast<const uint8_t*>(base);
    const uint64_t nt = le32(bytes + 60);
    const uint32_t headers_size = le32(bytes + nt + 24 + 60);
    return read_layout(bytes, headers_size, layout, true);
}

}  // namespace

const MemoryModuleHooks& system_memory_module_hooks() {
    static const MemoryModuleHooks hooks{resolve_with_system_loader, call_entry_point};
    return hooks;
}

void* load_memory_module(const void* image, size_t size, uint32_t flags, const MemoryModuleHooks& hooks) {
    const auto* bytes = static_cast<const uint8_t*>(image);
    PeLayout layout;
    if (!read_layout(bytes, size, layout)) return nullptr;

    const auto mapping_size = static_cast<size_t>(layout.image_size);
    auto* base = static_cast<uint8_t*>(allocate_executable_at(layout.image_base, mapping_size));
    if (!base) base = static_cast<uint8_t*>(allocate_executable_anywhere(mapping_size));
    if (!base) return nullptr;
    auto fail = [&]() -> void* {
        free_executable(base, mapping_size);
        return nullptr;
    };

    std::memcpy(base, bytes, layout.headers_size);
    for (const Section& section : layout.sections)
        if (section.raw_size && section.raw_pointer)
            std::memcpy(base + section.virtual_address, bytes + section.raw_pointer, section.raw_size);

    MappedImage mapped(base, layout);
    // Addresses are 32 bits wide: the distance wraps around like them.
    const auto delta = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base) - layout.image_base);
    if (!(flags & kSkipRelocationAndEntry) && layout.relocations.rva != 0 &&
        reinterpret_cast<uintptr_t>(base) != layout.image_base) {
        if (!apply_relocations(mapped, layout, delta)) return fail();
    }
    if (!resolve_imports(mapped, layout, hooks)) return fail();
    if (!(flags & kSkipRelocationAndEntry) && layout.entry_rva != 0) {
        if (!mapped.in_section(layout.entry_rva) || !hooks.call_entry) return fail();
        if (hooks.call_entry(mapped.address(layout.entry_rva), base, 1, nullptr) == 0) return fail();
    }
    return base;
}

// ============================================================================
// Lookups
// ============================================================================

namespace {

void* export_at(const MappedImage& image, uint32_t table_rva, uint32_t function_count, uint64_t position) {
    if (position >= function_count) return nullptr;
    const uint64_t slot = table_rva + position * 4;
    if (!image.readable(slot, 4)) return nullptr;
    const uint32_t function_rva = image.u32(slot);
    return image.in_section(function_rva) ? image.address(function_rva) : nullptr;
}

// Export directory fields.
struct ExportTable {
    uint32_t function_count, name_count, functions_rva, names_rva, ordinals_rva;
};

bool read_exports(const MappedImage& image, const PeLayout& layout, ExportTable& table) {
    const uint32_t directory = layout.exports.rva;
    if (directory == 0 || !image.readable(directory, 40)) return false;
    table = {image.u32(directory + 20), image.u32(directory + 24), image.u32(directory + 28),
             image.u32(directory + 32), image.u32(directory + 36)};
    return true;
}

}  // namespace

void* get_memory_module_proc(void* base, int position) {
    PeLayout layout;
    if (position < 0 || !read_mapped_layout(base, layout)) return nullptr;
    const MappedImage image(static_cast<uint8_t*>(base), layout);
    ExportTable table;
    if (!read_exports(image, layout, table)) return nullptr;
    return export_at(image, table.functions_rva, table.function_count, static_cast<uint64_t>(position));
}

void* get_memory_module_proc(void* base, const char* name_or_number) {
    const auto value = reinterpret_cast<uintptr_t>(name_or_number);
    if (value < 1024) return get_memory_module_proc(base, static_cast<int>(value));
    PeLayout layout;
    if (!read_mapped_layout(base, layout)) return nullptr;
    const MappedImage image(static_cast<uint8_t*>(base), layout);
    ExportTable table;
    if (!read_exports(image, layout, table)) return nullptr;
    for (uint64_t i = 0; i < std::min<uint64_t>(table.name_count, kMaxExportNames); ++i) {
        if (!image.readable(table.names_rva + i * 4, 4)) return nullptr;
        const char* name = image.string_at(image.u32(table.names_rva + i * 4));
        if (!name || std::strcmp(name, name_or_number) != 0) continue;
        if (!image.readable(table.ordinals_rva + i * 2, 2)) return nullptr;
        return export_at(image, table.functions_rva, table.function_count, image.u16(table.ordinals_rva + i * 2));
    }
    return nullptr;
}

void free_memory_module(void* base) {
    PeLayout layout;
    if (read_mapped_layout(base, layout)) free_executable(base, static_cast<size_t>(layout.image_size));
}

}  // namespace vistrada
