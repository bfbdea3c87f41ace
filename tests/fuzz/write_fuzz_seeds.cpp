// Writes the fuzzer's seed corpus: valid documents as the tests make them.
#include <cstdio>
#include <filesystem>
#include <string>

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
    const bool ok = vistrada::save_document_file((dir + "/test_document.vdoc").c_str(), test_document) == 0 &&
                    vistrada::save_document_file((dir + "/sample.vdoc").c_str(), sample) == 0;
    return ok ? 0 : 1;
}
