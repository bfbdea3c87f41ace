// Shared libraries loaded from memory: never from a file on disk, exports by
// name, and several at once or one after another without mixing them up.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>
#include <vector>

#include "player/sound_library.h"
#include "platform/memory_library.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

std::string maps() {
    // Read to the end of the stream, because files under /proc report a size of zero.
    std::ifstream in("/proc/self/maps");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the path under which the dynamic linker loaded the object holding the address, or an empty
// string when the address belongs to none.
std::string object_path(void* address) {
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

TEST(MemoryLibrary, LoadsTheSoundModuleFromMemoryAndBindsIt) {
    const std::vector<uint8_t> image = testing::read_file(SOUND_MODULE);
    ASSERT_FALSE(image.empty());
    MemoryLibrary module;
    ASSERT_TRUE(module.open(image.data(), image.size(), "fmod.so")) << module.error();

    void* init = module.symbol("FSOUND_Init");
    ASSERT_NE(init, nullptr);
    // The ELF module exports plain names, so the decorated Windows name must not resolve.
    EXPECT_EQ(module.symbol("_FSOUND_Init@12"), nullptr);
    // The code runs from the memory file, not from the file it came from.
    EXPECT_EQ(object_path(init).rfind("/proc/self/fd/", 0), 0u) << object_path(init);
    // Linux lists a memory file as /memfd: plus the name it was created with, here the name passed
    // to open().
    EXPECT_NE(maps().find("/memfd:fmod.so"), std::string::npos);

    testing::TempDir dir;
    // Both variables have to be set before init(). SDL's dummy driver needs no sound hardware.
    testing::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    testing::ScopedEnv log("VISTRADA_SOUND_LOG", dir.file("stubs.txt"));
    // Declared after module and so destroyed before it: the table points into the module's code.
    SoundLibrary library;
    EXPECT_TRUE(library.bind_from_memory_module(module));
    EXPECT_EQ(reinterpret_cast<void*>(library.table().FSOUND_Init), init);
    EXPECT_EQ(library.init(44100, 32, 0), 1);
    library.close();
}

TEST(MemoryLibrary, KeepsLibrariesApartWhileLoadedAndAfterClosing) {
    const std::vector<uint8_t> small = testing::read_file(MEMORY_TEST_MODULE);
    const std::vector<uint8_t> sound = testing::read_file(SOUND_MODULE);
    {
        MemoryLibrary first, second;
        ASSERT_TRUE(first.open(small.data(), small.size(), "first.so"));
        ASSERT_TRUE(second.open(small.data(), small.size(), "second.so"));
        void* a = first.symbol("memory_test_value");
        void* b = second.symbol("memory_test_value");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);  // two copies, not one library twice
        EXPECT_EQ(reinterpret_cast<int (*)()>(a)(), 42);
    }
    // One after the other: the second must be itself, whatever the first
    // left behind.
    for (int round = 0; round < 3; ++round) {
        MemoryLibrary small_module;
        ASSERT_TRUE(small_module.open(small.data(), small.size(), "small.so"));
        EXPECT_NE(small_module.symbol("memory_test_value"), nullptr);
        EXPECT_EQ(small_module.symbol("FSOUND_Init"), nullptr);
        small_module.close();
        MemoryLibrary sound_module;
        ASSERT_TRUE(sound_module.open(sound.data(), sound.size(), "fmod.so"));
        EXPECT_NE(sound_module.symbol("FSOUND_Init"), nullptr);
        EXPECT_EQ(sound_module.symbol("memory_test_value"), nullptr);
    }
}

TEST(MemoryLibrary, RefusesWhatIsNotALibrary) {
    const std::vector<uint8_t> small = testing::read_file(MEMORY_TEST_MODULE);
    const std::string text = "not a shared object";
    // The truncated ELF keeps its magic number, so a check of the first bytes alone would let it
    // through.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"text", {text.begin(), text.end()}},
        {"truncated ELF", std::vector<uint8_t>(small.begin(), small.begin() + 200)},
        {"zeros", std::vector<uint8_t>(4096, 0)},
    };
    for (const auto& bad : cases) {
        MemoryLibrary module;
        EXPECT_FALSE(module.open(bad.bytes.data(), bad.bytes.size(), "bad.so")) << bad.name;
        EXPECT_FALSE(module.error().empty()) << bad.name;
        // After a failed open there is no library to search, and the lookup must answer null
        // instead of finding the name elsewhere.
        EXPECT_EQ(module.symbol("memory_test_value"), nullptr);
    }
    MemoryLibrary empty;
    EXPECT_FALSE(empty.open(nullptr, 0, "empty.so"));
}

}  // namespace
}  // namespace vistrada
