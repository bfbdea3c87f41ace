// Writes the seed corpus of the video decoder fuzzer: small AVI files made by
// our own encoder, with moving pictures, of a few sizes and key-frame
// spacings.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/avi_encoder.h"

// Encodes a few generated clips and writes each into DIR under its own name. The encoder asks for
// pictures through a callback that computes every pixel from its position and the frame number, so
// no input files are needed. The first clip that cannot be encoded ends the run with status 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_video_fuzz_seeds DIR\n");
        return 64;
    }
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    struct Seed {
        const char* name;
        vistrada::platform::AviEncoderSettings settings;
    };
    const Seed seeds[] = {
        {"tiny.avi", {16, 16, 10, 3, 1, 8}},
        {"keys.avi", {32, 24, 25, 6, 2, 4}},
        {"wide.avi", {64, 16, 5, 4, 12, 20}},
    };
    for (const Seed& seed : seeds) {
        const auto& s = seed.settings;
        std::string error;
        const auto bytes = vistrada::platform::encode_avi(
            s,
            [&](int frame, uint8_t* rgb) {
                for (int i = 0; i < s.width * s.height; ++i) {
                    // The casts wrap modulo 256: pixel 40 of frame 0 gives 280, stored as 24. Red
                    // and blue depend on the frame, so successive pictures differ.
                    rgb[3 * i] = uint8_t(i * 7 + frame * 40);
                    rgb[3 * i + 1] = uint8_t((i % s.width) * 16);
                    rgb[3 * i + 2] = uint8_t(frame * 60);
                }
            },
            error);
        // An empty result is taken as failure, with the reason in error.
        if (bytes.empty()) {
            std::fprintf(stderr, "%s: %s\n", seed.name, error.c_str());
            return 1;
        }
        std::ofstream(directory / seed.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return 0;
}
