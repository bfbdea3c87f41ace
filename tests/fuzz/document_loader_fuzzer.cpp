// libFuzzer target: any byte string handed to the document loader must load
// or fail with a status, never crash, hang or read out of bounds. What loads
// is saved again, which walks every loaded object once more.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/message_box.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "tests/support/document_fixture.h"
#include "tools/tool_registry.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistrada::Document document;
    if (vistrada::load_document_memory(data, size, fuzz_registry(), document) == 0) {
        std::vector<uint8_t> saved;
        vistrada::save_document_bytes(document, saved);
    }
    return 0;
}
