// The PE32 image loader, on real DLLs cross-compiled for 32-bit Windows
// during the build: exports by name and by position, relocations, imports
// through the resolver, the entry-point hook, and malformed images. No PE
// code ever runs: entry points go to a recording hook or are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/memory_module.h"
#include "player/sound_library.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

// The tests compare both the mapping address and the absolute addresses stored in the image with
// this value, so it has to match the base the DLL is linked for.
constexpr uint32_t kSampleBase = 0x30000000;  // pe_sample.dll's preferred base

// ============================================================================
// Reading the DLL files
// ============================================================================

uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
void set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
void set16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); }

// File offsets of the header fields the tests change.
struct PeFile {
    std::vector<uint8_t> bytes;

    // The DOS header keeps the offset of the NT headers at byte 60.
    size_t nt() const { return get32(bytes, 60); }
    // Skips the 4-byte signature and the 20-byte file header.
    size_t optional() const { return nt() + 24; }
    // In a PE32 optional header the data directories start at byte 96 and take 8 bytes each, an
    // RVA and then a size. The tests use index 0 for exports, 1 for imports and 5 for relocations.
    size_t directory(int index) const { return optional() + 96 + static_cast<size_t>(index) * 8; }
    uint16_t section_count() const { return static_cast<uint16_t>(bytes[nt() + 6] | bytes[nt() + 7] << 8); }
    // The section table follows the signature, the file header and an optional header with all 16
    // directories: 24 + 96 + 16 * 8 = 248. Each section header takes 40 bytes.
    size_t section(int index) const { return nt() + 248 + static_cast<size_t>(index) * 40; }
    // Finds the section whose file data covers the RVA and carries the distance from its start
    // over to the file. With a section at RVA 0x1000 and its data at file offset 0x400, RVA 0x1010
    // gives 0x410. The range ends at the raw size, because memory beyond it has no bytes in the
    // file. An RVA that no section covers fails the test but still returns 0, so the caller runs
    // on.
    size_t offset_of(uint32_t rva) const {
        for (int i = 0; i < section_count(); ++i) {
            const uint32_t va = get32(bytes, section(i) + 12), raw = get32(bytes, section(i) + 16);
            if (va <= rva && rva < va + raw) return get32(bytes, section(i) + 20) + (rva - va);
        }
        ADD_FAILURE() << "RVA " << rva << " has no file data";
        return 0;
    }
};

// Reads from the mapped image, where an RVA is a plain offset from the base, unlike in the file.
uint32_t mapped32(void* base, uint32_t rva) {
    uint32_t value;
    std::memcpy(&value, static_cast<uint8_t*>(base) + rva, 4);
    return value;
}

// The address must lie in the image mapped at base; the distance then fits in 32 bits.
uint32_t rva_of(void* base, const void* address) {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(address) - static_cast<uint8_t*>(base));
}

// Keeps the low 32 bits, which is all a PE32 pointer field can hold, even when a 64-bit process
// has mapped the image higher up.
uint32_t as32(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

// ============================================================================
// Hooks that record
// ============================================================================

struct EntryCall {
    void* entry;
    void* base;
    uint32_t reason;
    void* reserved;
};

// The hooks point back at this object, so it has to outlive the loads that use them. Records pile
// up from one load to the next; a test that counts or compares them must allow for the earlier
// ones or clear the vector.
struct Recorder {
    std::vector<std::string> imports;
    std::vector<EntryCall> entries;
    int32_t entry_result = 1;

    MemoryModuleHooks hooks() {
        return {[this](const PeImport& import) -> uint32_t {
                    // An import by name is recorded as library!name and one by ordinal as
                    // library!#number, as in "pe_helper.dll!#5". The value returned is meant for
                    // the import slot, with 0 for not found.
                    const std::string what = std::string(import.library) + "!" +
                                             (import.name ? import.name : "#" + std::to_string(import.ordinal_or_hint));
                    imports.push_back(what);
                    if (what == "pe_helper.dll!helper_one") return 0x11110000;
                    if (what == "pe_helper.dll!#5") return 0x55550000;
                    return 0;  // helper_two stays unresolved
                },
                [this](void* entry, void* base, uint32_t reason, void* reserved) {
                    // The entry point is noted, not called. entry_result is read at this moment,
                    // so a test can change it between loads.
                    entries.push_back({entry, base, reason, reserved});
                    return entry_result;
                }};
    }
};

// A loaded module, unmapped at the end of the test.
class Loaded {
public:
    explicit Loaded(void* base) : base_(base) {}
    ~Loaded() { free_memory_module(base_); }
    // A copy would unmap the same image a second time.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    void* get() const { return base_; }

private:
    void* base_;
};

class PeLoader : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VISTRADA_PE_FIXTURE_DIR).empty())
            GTEST_SKIP() << "the i686 mingw-w64 cross compiler (Debian package g++-mingw-w64-i686) is not "
                            "installed, so no PE32 test DLLs were built";
        sample_.bytes = testing::read_file(std::string(VISTRADA_PE_FIXTURE_DIR) + "/pe_sample.dll");
        // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies can
        // use header offsets without checking that the file was read.
        ASSERT_GT(sample_.bytes.size(), 1024u);
    }

    void* load(const std::vector<uint8_t>& bytes, uint32_t flags) {
        return load_memory_module(bytes.data(), bytes.size(), flags, recorder_.hooks());
    }

    PeFile sample_;
    Recorder recorder_;
};

// ============================================================================
// Exports
// ============================================================================

TEST_F(PeLoader, FindsExportsByNameAndByPosition) {
    Loaded module(load(sample_.bytes, kSkipRelocationAndEntry));
    ASSERT_NE(module.get(), nullptr);
    void* base = module.get();
    // The image has to land on its preferred base although relocation is skipped; the absolute
    // addresses compared below depend on it.
    EXPECT_EQ(base, reinterpret_cast<void*>(uintptr_t{kSampleBase}));

    const char* interface[] = {"get_api_version", "get_classdesc", "get_classdesc_count", "get_dll_name"};
    for (int position = 0; position < 4; ++position) {
        void* by_name = get_memory_module_proc(base, interface[position]);
        ASSERT_NE(by_name, nullptr) << interface[position];
        // Positions count from 0 in the export function table, and the list above is in that
        // order.
        EXPECT_EQ(get_memory_module_proc(base, position), by_name) << position;
        // The same through the name argument: values below 1024 are numbers.
        EXPECT_EQ(get_memory_module_proc(base, reinterpret_cast<const char*>(uintptr_t(position))), by_name);
    }
    // The DLL's own table of the first three functions agrees.
    void* table = get_memory_module_proc(base, "position_table");
    ASSERT_NE(table, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(mapped32(base, rva_of(base, table) + i * 4), as32(get_memory_module_proc(base, static_cast<int>(i))));

    EXPECT_NE(get_memory_module_proc(base, "_FSOUND_Init@12"), nullptr);
    // A name has to match whole and in the same case: "_FSOUND_Init@1" is merely the beginning of
    // a real export, and "FSOUND_Init" lacks its decoration.
    for (const char* absent : {"_FSOUND_Init@16", "_FSOUND_Init@1", "FSOUND_Init", "_fsound_init@12", "", "use_helper"})
        EXPECT_EQ(get_memory_module_proc(base, absent), nullptr) << absent;
    EXPECT_EQ(get_memory_module_proc(base, 20), nullptr);  // one past the last of 20 entries
    EXPECT_EQ(get_memory_module_proc(base, 1023), nullptr);
    EXPECT_EQ(get_memory_module_proc(base, -1), nullptr);
    EXPECT_EQ(get_memory_module_proc(nullptr, "get_api_version"), nullptr);
}

TEST_F(PeLoader, BindsTheSoundLibraryByDecoratedNames) {
    Loaded module(load(sample_.bytes, kSkipRelocationAndEntry));
    ASSERT_NE(module.get(), nullptr);
    SoundLibrary library;
    EXPECT_TRUE(library.bind_from_memory_module(module.get()));
    const SoundLibrary::Table& t = library.table();
    // The addresses are compared and not called, since they lead to 32-bit Windows code. In a
    // decorated name the number after @ is the size of the arguments in bytes, so _FSOUND_Init@12
    // takes three 4-byte arguments.
    const std::pair<void*, const char*> entries[] = {
        {reinterpret_cast<void*>(t.FSOUND_Stream_Close), "_FSOUND_Stream_Close@4"},
        {reinterpret_cast<void*>(t.FSOUND_Stream_Open), "_FSOUND_Stream_Open@16"},
        {reinterpret_cast<void*>(t.FSOUND_GetError), "_FSOUND_GetError@0"},
        {reinterpret_cast<void*>(t.FSOUND_Init), "_FSOUND_Init@12"},
        {reinterpret_cast<void*>(t.FSOUND_Close), "_FSOUND_Close@0"},
        {reinterpret_cast<void*>(t.FSOUND_SetOutput), "_FSOUND_SetOutput@4"},
        {reinterpret_cast<void*>(t.FSOUND_Stream_Play), "_FSOUND_Stream_Play@8"},
        {reinterpret_cast<void*>(t.FSOUND_Stream_SetTime), "_FSOUND_Stream_SetTime@8"},
        {reinterpret_cast<void*>(t.FSOUND_Stream_GetTime), "_FSOUND_Stream_GetTime@4"},
        {reinterpret_cast<void*>(t.FSOUND_Stream_Stop), "_FSOUND_Stream_Stop@4"},
        {reinterpret_cast<void*>(t.FSOUND_SetPan), "_FSOUND_SetPan@8"},
        {reinterpret_cast<void*>(t.FSOUND_SetBufferSize), "_FSOUND_SetBufferSize@4"},
    };
    for (const auto& [bound, name] : entries) {
        EXPECT_NE(bound, nullptr) << name;
        EXPECT_EQ(bound, get_memory_module_proc(module.get(), name)) << name;
    }
}

// ============================================================================
// Relocations, imports, entry point
// ============================================================================

TEST_F(PeLoader, RelocatesOnlyWhenMappedAwayFromThePreferredBase) {
    // Stays mapped until the test ends. That keeps the preferred range taken and forces both later
    // copies elsewhere.
    Loaded preferred(load(sample_.bytes, 0));
    ASSERT_EQ(preferred.get(), reinterpret_cast<void*>(uintptr_t{kSampleBase}));
    // RVAs do not depend on where an image is mapped, so the two found here serve for the other
    // copies as well.
    const uint32_t value_rva = rva_of(preferred.get(), get_memory_module_proc(preferred.get(), "value"));
    const uint32_t pointer_rva = rva_of(preferred.get(), get_memory_module_proc(preferred.get(), "pointer_to_value"));
    EXPECT_EQ(mapped32(preferred.get(), pointer_rva), kSampleBase + value_rva);

    // The preferred range is taken now: the next copy goes elsewhere and
    // its absolute addresses follow it.
    Loaded moved(load(sample_.bytes, 0));
    ASSERT_NE(moved.get(), nullptr);
    ASSERT_NE(moved.get(), preferred.get());
    // Relocation adds the distance moved to each stored address. With value at RVA 0x2000 and the
    // copy at 0x40000000, the stored 0x30002000 has to become 0x40002000.
    EXPECT_EQ(mapped32(moved.get(), pointer_rva), as32(static_cast<uint8_t*>(moved.get()) + value_rva));
    void* table = get_memory_module_proc(moved.get(), "position_table");
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(mapped32(moved.get(), rva_of(moved.get(), table) + i * 4),
                  as32(get_memory_module_proc(moved.get(), static_cast<int>(i))));

    // Flag bit 0 leaves the image's addresses as they were linked.
    Loaded unrelocated(load(sample_.bytes, kSkipRelocationAndEntry));
    ASSERT_NE(unrelocated.get(), nullptr);
    // The pointer still leads into the preferred range, although this copy is mapped somewhere
    // else.
    EXPECT_EQ(mapped32(unrelocated.get(), pointer_rva), kSampleBase + value_rva);
}

// Walks the mapped headers to the slots of the first import library. From the NT headers, 24 + 104
// reaches the RVA of directory 1, since 104 is 96 + 8; byte 16 of the import descriptor is the RVA
// of its slots. A zero slot ends the list. The marker for an unresolved import is not zero, so
// such a slot does not cut the list short.
std::vector<uint32_t> first_import_slots(void* base) {
    const uint32_t nt = mapped32(base, 60);
    const uint32_t descriptor = mapped32(base, nt + 24 + 104);
    std::vector<uint32_t> slots;
    for (uint32_t slot = mapped32(base, descriptor + 16); mapped32(base, slot) != 0; slot += 4)
        slots.push_back(mapped32(base, slot));
    return slots;
}

TEST_F(PeLoader, FillsImportSlotsThroughTheResolver) {
    Loaded module(load(sample_.bytes, kSkipRelocationAndEntry));
    ASSERT_NE(module.get(), nullptr);
    EXPECT_EQ(recorder_.imports,
              (std::vector<std::string>{"pe_helper.dll!helper_one", "pe_helper.dll!#5", "pe_helper.dll!helper_two"}));
    // The resolver's 0 for helper_two is not stored as it is: that slot gets the marker, while the
    // other two hold the resolver's values unchanged.
    EXPECT_EQ(first_import_slots(module.get()), (std::vector<uint32_t>{0x11110000, 0x55550000, kUnresolvedImport}));

    // The system loader knows no Windows DLLs: every slot gets the marker,
    // and the load still succeeds.
    Loaded system(load_memory_module(sample_.bytes.data(), sample_.bytes.size(), kSkipRelocationAndEntry));
    ASSERT_NE(system.get(), nullptr);
    EXPECT_EQ(first_import_slots(system.get()),
              (std::vector<uint32_t>{kUnresolvedImport, kUnresolvedImport, kUnresolvedImport}));
}

TEST_F(PeLoader, CallsTheEntryPointForProcessAttachUnlessFlagBitZero) {
    {
        Loaded module(load(sample_.bytes, 0));
        ASSERT_NE(module.get(), nullptr);
        ASSERT_EQ(recorder_.entries.size(), 1u);
        const EntryCall& call = recorder_.entries[0];
        EXPECT_EQ(call.base, module.get());
        // Byte 16 of the optional header is the entry point's RVA. Reason 1 is DLL_PROCESS_ATTACH,
        // and a null reserved argument tells the DLL that it was loaded dynamically.
        EXPECT_EQ(rva_of(module.get(), call.entry), get32(sample_.bytes, sample_.optional() + 16));
        EXPECT_EQ(call.reason, 1u);
        EXPECT_EQ(call.reserved, nullptr);
    }
    {
        Loaded skipped(load(sample_.bytes, kSkipRelocationAndEntry));
        EXPECT_NE(skipped.get(), nullptr);
        // Still just the call recorded in the block above.
        EXPECT_EQ(recorder_.entries.size(), 1u);
    }

    recorder_.entry_result = 0;  // the module refuses to attach
    EXPECT_EQ(load(sample_.bytes, 0), nullptr);
    // Its memory was given back: the preferred base is free again.
    recorder_.entry_result = 1;
    Loaded again(load(sample_.bytes, 0));
    // The images of the two blocks above are unmapped by now, so the address is free provided that
    // the refused load released it.
    EXPECT_EQ(again.get(), reinterpret_cast<void*>(uintptr_t{kSampleBase}));
}

TEST_F(PeLoader, TheSystemHooksDoNotRunThirtyTwoBitCodeHere) {
#if defined(__i386__)
    GTEST_SKIP() << "a 32-bit x86 build would run the entry point";
#endif
    // A 64-bit process cannot simply call 32-bit code. The whole load has to fail here, not just
    // the call, so the caller gets no module that was never attached.
    EXPECT_EQ(load_memory_module(sample_.bytes.data(), sample_.bytes.size(), 0), nullptr);
}

// ============================================================================
// Malformed images
// ============================================================================

TEST_F(PeLoader, RefusesMalformedImages) {
    const PeFile& f = sample_;
    // File offset of the first relocation block; the block's size field is at its byte 4.
    const size_t reloc_at = f.offset_of(get32(f.bytes, f.directory(5)));
    // Virtual size of the section that starts exactly at the relocation directory. No match gives
    // 0, which the check below catches; it asks for more than 8 because a block's header alone
    // takes 8 bytes.
    const uint32_t reloc_section_size = [&] {
        for (int i = 0; i < f.section_count(); ++i)
            if (get32(f.bytes, f.section(i) + 12) == get32(f.bytes, f.directory(5))) return get32(f.bytes, f.section(i) + 8);
        return 0u;
    }();
    ASSERT_GT(reloc_section_size, 8u);
    // Works on a copy, so the cases do not see each other's changes.
    auto changed = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = f.bytes;
        change(bytes);
        return bytes;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + static_cast<long>(size)); };
    // Relocations are walked only away from the preferred base: base 0
    // can never be had.
    auto moved = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        return changed([&](std::vector<uint8_t>& bytes) {
            // Byte 28 of the optional header is the preferred base. The loader then has to map the
            // image elsewhere and walk the relocation blocks, which the cases with broken blocks
            // need.
            set32(bytes, f.optional() + 28, 0);
            change(bytes);
        });
    };
    // The cuts end inside one structure after another: 40 bytes of the 64-byte DOS header, 100 of
    // the 248 bytes before the section table, 20 of the last 40-byte section header. Some values
    // wrap in 32-bit sums: 0xFFFFFFF0 + 24 is 8, and 0xFFFFFF00 + 0x1000 is 0xF00. A relocation
    // block of size 0 would keep a walk on the spot, size 6 is less than the block's own header,
    // and the section's size plus 8 ends beyond the section.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"DOS header cut", cut(40)},
        {"NT headers cut", cut(f.nt() + 100)},
        {"section table cut", cut(f.section(f.section_count() - 1) + 20)},
        {"last section's data cut", cut(f.bytes.size() - 1)},
        {"no MZ", changed([](auto& b) { b[0] = 'X'; })},
        {"no PE signature", changed([&](auto& b) { b[f.nt()] = 'Q'; })},
        {"PE32+ optional header", changed([&](auto& b) { set16(b, f.optional(), 0x20B); })},
        {"headers offset far away", changed([](auto& b) { set32(b, 60, 0xFFFFFFF0u); })},
        {"65535 sections", changed([&](auto& b) { set16(b, f.nt() + 6, 0xFFFF); })},
        {"headers larger than the file", changed([&](auto& b) { set32(b, f.optional() + 60, 0x7FFFFFFF); })},
        {"section data past the end", changed([&](auto& b) { set32(b, f.section(0) + 20, 0x7FFFFF00); })},
        {"section on top of the headers", changed([&](auto& b) { set32(b, f.section(0) + 12, 0x100); })},
        {"sections on top of each other", changed([&](auto& b) { set32(b, f.section(0) + 8, 0x1001); })},
        {"huge section", changed([&](auto& b) { set32(b, f.section(0) + 8, 0xFFFFFF00u); })},
        {"relocation block of size 0", moved([&](auto& b) { set32(b, reloc_at + 4, 0); })},
        {"relocation block of size 6", moved([&](auto& b) { set32(b, reloc_at + 4, 6); })},
        {"relocation block past its section", moved([&](auto& b) { set32(b, reloc_at + 4, reloc_section_size + 8); })},
        {"entry point outside every section", changed([&](auto& b) { set32(b, f.optional() + 16, 0x00F00000); })},
    };
    for (const auto& bad : cases) {
        EXPECT_EQ(load(bad.bytes, 0), nullptr) << bad.name;
        // Differs from the load above for the empty image, which is passed here as a null pointer
        // with size 0; data() of an empty vector need not be null.
        EXPECT_EQ(load_memory_module(bad.bytes.empty() ? nullptr : bad.bytes.data(), bad.bytes.size(), 0,
                                     recorder_.hooks()),
                  nullptr)
            << bad.name;
    }
    // Moved images with intact relocations load.
    Loaded fine(load(moved([](auto&) {}), 0));
    EXPECT_NE(fine.get(), nullptr);
}

TEST_F(PeLoader, TreatsRvasOutsideEverySectionAsAbsent) {
    const PeFile& f = sample_;
    const uint32_t exports = get32(f.bytes, f.directory(0));
    // The export directory's file offset, for patching its fields: the function count at byte 20,
    // the function table's RVA at 28 and the name table's at 32.
    const size_t export_at = f.offset_of(exports);
    // Returns a changed copy of the DLL; the loading is left to the caller.
    const auto loads_but = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = f.bytes;
        change(bytes);
        return bytes;
    };
    {
        // Export directory outside: every lookup is null.
        Loaded module(load(loads_but([&](auto& b) { set32(b, f.directory(0), 0x00F00000); }), kSkipRelocationAndEntry));
        ASSERT_NE(module.get(), nullptr);
        EXPECT_EQ(get_memory_module_proc(module.get(), "get_api_version"), nullptr);
        EXPECT_EQ(get_memory_module_proc(module.get(), 0), nullptr);
    }
    {
        // The first function's RVA outside: position 0 is null, the others stay.
        const size_t functions = f.offset_of(get32(f.bytes, export_at + 28));
        Loaded module(load(loads_but([&](auto& b) { set32(b, functions, 0x00F00000); }), kSkipRelocationAndEntry));
        ASSERT_NE(module.get(), nullptr);
        EXPECT_EQ(get_memory_module_proc(module.get(), 0), nullptr);
        // Position 0 is get_api_version, so the lookup by name ends at the same entry and is null
        // too.
        EXPECT_EQ(get_memory_module_proc(module.get(), "get_api_version"), nullptr);
        EXPECT_NE(get_memory_module_proc(module.get(), "get_classdesc"), nullptr);
    }
    {
        // Name table outside, and more functions claimed than there are.
        Loaded module(load(loads_but([&](auto& b) {
                               set32(b, export_at + 32, 0x00F00000);
                               set32(b, export_at + 20, 0x7FFFFFFF);
                           }),
                           kSkipRelocationAndEntry));
        ASSERT_NE(module.get(), nullptr);
        EXPECT_EQ(get_memory_module_proc(module.get(), "get_api_version"), nullptr);
        // A lookup by position does not go through the name table, so it still works.
        EXPECT_NE(get_memory_module_proc(module.get(), 1), nullptr);
        // Position 1000 is below the claimed 0x7FFFFFFF, so the count does not stop it; its entry
        // would lie 4000 bytes into the function table.
        EXPECT_EQ(get_memory_module_proc(module.get(), 1000), nullptr);  // inside the image, not a section
    }
    {
        // The import library's name outside: its imports are left alone.
        const size_t descriptor = f.offset_of(get32(f.bytes, f.directory(1)));
        // The loads above put their imports into the same recorder. Byte 12 of the descriptor,
        // changed below, is the RVA of the library's name.
        recorder_.imports.clear();
        Loaded module(load(loads_but([&](auto& b) { set32(b, descriptor + 12, 0x00F00000); }), kSkipRelocationAndEntry));
        ASSERT_NE(module.get(), nullptr);
        EXPECT_TRUE(recorder_.imports.empty());
    }
}

// Images the fuzzer found. One lays the import slots just ahead of the
// lookup table, so that every marker written named one more import, through
// 256 MB of section. They must load or be refused at once; ctest's timeout
// catches a hang.
TEST(PeLoaderRegressions, HostileImagesAreDoneWithQuickly) {
    const std::vector<uint8_t> image =
        testing::read_file(std::string(FUZZ_REGRESSIONS) + "/pe_import_slots_ahead_of_lookup.dll");
    ASSERT_FALSE(image.empty());
    // Counts over both loads together.
    long resolved = 0;
    // Returning 0 leaves each import unresolved, so the loader writes the marker that made this
    // image feed itself new imports. The entry hook accepts, so the load with flags 0 is not
    // refused at that step.
    const MemoryModuleHooks hooks{[&resolved](const PeImport&) -> uint32_t {
                                      ++resolved;
                                      return 0;
                                  },
                                  [](void*, void*, uint32_t, void*) -> int32_t { return 1; }};
    for (const uint32_t flags : {0u, kSkipRelocationAndEntry}) {
        // Loading and refusing are both accepted. A loaded image also gets one lookup by name, so
        // its export tables are walked too.
        if (void* base = load_memory_module(image.data(), image.size(), flags, hooks)) {
            get_memory_module_proc(base, "get_api_version");
            free_memory_module(base);
        }
    }
    // A bound on the number of imports does not depend on the speed of the machine, as a time
    // limit would.
    EXPECT_LT(resolved, 100);
}

}  // namespace
}  // namespace vistrada
