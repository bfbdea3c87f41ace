/*
 * Describes its three fields once in a table and lets shared helpers work from it. The constructor
 * passes the table on to set up properties, and Load, Save and DiskUsed use the same table after
 * the render state's part, which keeps reading, writing and size in step.
 */
#include "scene/states/kyr_alpha_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrAlphaState, KyrRenderState);
KYR_STREAMED_CLASS(KyrAlphaState);
KYR_FIELD_TABLE(KyrAlphaState);
KYR_DEFAULT_STATE(KyrAlphaState);

KyrFieldTable KyrAlphaState::Fields() {
    // Static, so the array outlives the call that returns a table of it.
    static const KyrField fields[] = {
        {"test =", "test", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrAlphaState, test), 1177},
        {"test func =", "test_func", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrAlphaState, test_func), 1178, &kKyrCompareFunctionValues},
        {"test ref =", "test_ref", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrAlphaState, test_ref), 1179},
    };
    return fields;
}

KyrAlphaState::KyrAlphaState() { AddFieldProperties(*this, Fields()); }

void KyrAlphaState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrAlphaState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrAlphaState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrAlphaState>, kKyrAlphaStateType);
}

int32_t KyrAlphaState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrAlphaState) - sizeof(KyrRenderState));
}

// A field added to the table is counted here without a change to this line.
int32_t KyrAlphaState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
