// Writes the description fuzzer's seed corpus: the descriptions `unpack`
// writes for the documents the tests make.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "tests/support/document_fixture.h"
#include "tools/authoring/description.h"
#include "tools/authoring/sample_document.h"
#include "tools/cli/tool_registry.h"

// Fills a fixture document and a sample document, unpacks each into a scratch folder under DIR and
// writes the resulting description there as a numbered JSON file. The fixture's classes are
// registered before anything is unpacked. Both documents share the scratch folder, which is
// removed at the end so that the JSON files are what this run leaves.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_description_fuzz_seeds DIR\n");
        return 64;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    vistrada::ClassRegistry registry;
    vistrada::tools::setup_registry(registry);
    vistrada::testing::register_test_classes(registry);
    vistrada::Document test_document, sample;
    vistrada::testing::fill_test_document(test_document);
    vistrada::tools::make_sample_document(sample);
    // 0xE9 alone is not valid UTF-8 and 0x81 has no character in Windows-1252; an escape sequence
    // follows.
    sample.composition->set_name("Caf\xE9 \x81\x1B[2J");
    bool ok = true;
    int index = 0;
    for (vistrada::Document* document : {&test_document, &sample}) {
        const auto unpacked = vistrada::tools::unpack_document(*document, registry, dir / "unpacked");
        std::ofstream out(dir / ("description-" + std::to_string(index++) + ".json"));
        out << unpacked.description.dump(1);
        ok = ok && bool(out);
    }
    std::filesystem::remove_all(dir / "unpacked");
    return ok ? 0 : 1;
}
