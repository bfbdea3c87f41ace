// libFuzzer target: any byte string handed to the document loader must load
// or fail with a status, never crash, hang or read out of bounds. What loads
// is saved again, which walks every loaded object once more, and reported as
// `vistrada info --json` and `unpack` report it (whatever bytes its names
// hold), and the description built back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/message_box.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "tests/support/document_fixture.h"
#include "tools/authoring/description.h"
#include "tools/reports/document_report.h"
#include "tools/cli/tool_registry.h"

namespace {

vistrada::ClassRegistry& fuzz_registry() {
    static vistrada::ClassRegistry* registry = [] {
        auto* made = new vistrada::ClassRegistry();
        vistrada::tools::setup_registry(*made);
        vistrada::testing::register_test_classes(*made);
        vistrada::set_message_box_sink([](const auto&, const auto&, auto) {});
        return made;
    }();
    return *registry;
}

// Where unpack writes the files a document carries: one folder per process.
const std::filesystem::path& unpack_folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vistrada-fuzz-unpack-" + std::to_string(getpid()));
    return folder;
}

// The JSON reports dump to valid UTF-8 (a dump of invalid UTF-8 throws), and
// an unpacked description builds a document again.
void report(vistrada::Document& document) {
    const std::string info = vistrada::tools::document_to_json(document).dump(2);
    const auto unpacked = vistrada::tools::unpack_document(document, fuzz_registry(), unpack_folder());
    vistrada::Document again;
    std::vector<vistrada::tools::DescriptionError> errors;
    vistrada::tools::build_document(nlohmann::json::parse(unpacked.description.dump()), unpack_folder(),
                                    fuzz_registry(), again, errors);
    std::error_code ignored;
    std::filesystem::remove_all(unpack_folder(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistrada::Document document;
    if (vistrada::load_document_memory(data, size, fuzz_registry(), document) == 0) {
        std::vector<uint8_t> saved;
        vistrada::save_document_bytes(document, saved);
        report(document);
    }
    return 0;
}
