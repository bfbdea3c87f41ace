// libFuzzer target: any text handed to `vistrada build` as a description must
// build a document or fail with errors that name their place, never crash,
// hang or read out of bounds. The JSON parser's own refusals are caught as
// the command catches them. Files it names are looked up in an empty folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/message_box.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "tests/support/document_fixture.h"
#include "tools/authoring/description.h"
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

const std::filesystem::path& empty_folder() {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("vistrada-fuzz-build-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    vistrada::Document document;
    std::vector<vistrada::tools::DescriptionError> errors;
    if (vistrada::tools::build_document(description, empty_folder(), fuzz_registry(), document, errors)) {
        std::vector<uint8_t> saved;
        vistrada::save_document_bytes(document, saved);
    } else if (errors.empty()) {
        __builtin_trap();  // a refusal always says where and why
    }
    return 0;
}
