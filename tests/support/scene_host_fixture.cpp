#include "tests/support/scene_host_fixture.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/parameter.h"
#include "tests/support/scene_fixture.h"

namespace vistrada::testing {

namespace {

// The test state's host data travels as a 32-bit value in the chunk files.
struct TestStateHostData {
    // Runs as the constructor of a namespace-scope object, so both hooks are installed without a
    // call from the tests.
    TestStateHostData() {
        TestState::save_host_value = [](ChunkWriter& file, uint32_t value) {
            return static_cast<int32_t>(file.write_u32(value));
        };
        TestState::load_host_value = [](ChunkReader& file, uint32_t& value) {
            return static_cast<int32_t>(file.read_u32(value));
        };
    }
} test_state_host_data;

}  // namespace

TestParameterContainer::~TestParameterContainer() {
    for (auto& [key, entry] : entries) release_object(entry.parameter);
}

int32_t TestParameterContainer::lookup_gizmo(const char* name) {
    for (size_t i = 0; i < gizmos.size(); ++i)
        if (gizmos[i] == name) return 1000 + int32_t(i);
    gizmos.emplace_back(name);
    return 1000 + int32_t(gizmos.size()) - 1;
}

int32_t TestParameterContainer::add_entry(uint32_t owner_id, int32_t param_id, int32_t gizmo_key,
                                          Parameter* parameter, bool exposed) {
    // With two gizmos known, keys 1000 and 1001 pass and 1002 is refused.
    if (gizmo_key < 1000 || gizmo_key - 1000 >= int32_t(gizmos.size())) return -1;
    if (!entries.emplace(std::make_pair(owner_id, param_id), Entry{gizmo_key, parameter, exposed}).second) {
        release_object(parameter);  // an existing pair keeps its parameter
        return -1;
    }
    return 0;
}

// The container still owns the returned parameter, so the caller must not release it.
Parameter* TestParameterContainer::find_entry(uint32_t owner_id, int32_t param_id) {
    const auto it = entries.find({owner_id, param_id});
    return it == entries.end() ? nullptr : it->second.parameter;
}

}  // namespace vistrada::testing
