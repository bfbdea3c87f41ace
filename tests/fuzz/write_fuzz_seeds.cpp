// Writes the fuzzer's seed corpus: valid documents as the tests make them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "player/composition.h"
#include "player/document.h"
#include "tests/support/document_fixture.h"
#include "tools/sample_document.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds DIR\n");
        return 64;
    }
    std::filesystem::create_directories(argv[1]);
    const std::string dir = argv[1];
    vistrada::Document test_document;
    vistrada::testing::fill_test_document(test_document);
    vistrada::Document sample;
    vistrada::tools::make_sample_document(sample);
    // Names as Windows makes them (Windows-1252), and with control characters.
    vistrada::Document windows_names;
    vistrada::tools::make_sample_document(windows_names);
    windows_names.composition->set_name("Caf\xE9 \x81\x9D \x1B[31m\r\n");
    windows_names.music_file = "m\xFCsic.mp3";
    const bool ok = vistrada::save_document_file((dir + "/test_document.vdoc").c_str(), test_document) == 0 &&
                    vistrada::save_document_file((dir + "/sample.vdoc").c_str(), sample) == 0 &&
                    vistrada::save_document_file((dir + "/windows_names.vdoc").c_str(), windows_names) == 0;
    return ok ? 0 : 1;
}
