// Writes seed corpora for the sound fuzzers: short MP3 tones in several
// layouts (argument 1), and the cross-compiled PE32 test DLLs when they were
// built (copied by the build into the PE corpus directory).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/mp3_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_sound_fuzz_seeds MP3_DIR\n");
        return 64;
    }
    std::filesystem::create_directories(argv[1]);
    using vistrada::testing::ToneSpec;
    const struct {
        const char* name;
        ToneSpec spec;
    } seeds[] = {
        {"stereo44k.mp3", {44100, 2, 0.2, 440.0, false, 128, ""}},
        {"mono22k_vbr.mp3", {22050, 1, 0.2, 330.0, true, 0, ""}},
        {"mono8k_id3.mp3", {8000, 1, 0.3, 200.0, false, 32, "seed"}},
    };
    for (const auto& seed : seeds) {
        const std::vector<uint8_t> bytes = vistrada::testing::make_mp3(seed.spec);
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return 1;
    }
    return 0;
}
