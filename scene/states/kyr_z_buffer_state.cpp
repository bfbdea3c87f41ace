/*
 * Keeps the depth test switch, the depth write switch and the compare function as three rows of a
 * field table, which properties, streaming, the debug tree and the disk size all work from.
 */
#include "scene/states/kyr_z_buffer_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrZBufferState, KyrRenderState);
KYR_STREAMED_CLASS(KyrZBufferState);
KYR_FIELD_TABLE(KyrZBufferState);
KYR_DEFAULT_STATE(KyrZBufferState);

KyrFieldTable KyrZBufferState::Fields() {
    // compare_func takes its names from the list shared with the alpha test, whose order matches
    // Compare: 0 is NEVER and 7 is ALWAYS. Compare must not be reordered by itself.
    static const KyrField fields[] = {
        {"enabled =", "enabled", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrZBufferState, enabled), 1624},
        {"write =", "write", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrZBufferState, write), 1625},
        {"compare func =", "compare_func", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrZBufferState, compare_func), 1626, &kKyrCompareFunctionValues},
    };
    return fields;
}

KyrZBufferState::KyrZBufferState() { AddFieldProperties(*this, Fields()); }

void KyrZBufferState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrZBufferState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrZBufferState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrZBufferState>, kKyrZBufferStateType);
}

int32_t KyrZBufferState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrZBufferState) - sizeof(KyrRenderState));
}

// Has to match what Save writes, so it adds up the base part and the same rows.
int32_t KyrZBufferState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
