/*
 * Holds the fog settings in one table and lets it drive property registration, loading, saving and
 * the size on disk. Load and Save each handle the base record first and then pass the whole table,
 * whatever density_func holds, so start, end and density belong to the record for linear and
 * exponential fog alike. Two of the rows are integers with name lists for their values.
 */
#include "scene/states/kyr_fog_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrFogState, KyrRenderState);
KYR_STREAMED_CLASS(KyrFogState);
KYR_FIELD_TABLE(KyrFogState);
KYR_DEFAULT_STATE(KyrFogState);

namespace {

// Listed by enum value: LINEAR 0, EXP 1, EXPSQR 2. The count in the next line has to follow the
// list.
const char* const kDensityNames[] = {"LINEAR", "EXP", "EXPSQR"};
const KyrEnumeration kDensityValues{kDensityNames, 3};
const char* const kApplyNames[] = {"VERTEX", "PIXEL"};
const KyrEnumeration kApplyValues{kApplyNames, 2};

}  // namespace

KyrFieldTable KyrFogState::Fields() {
    static const KyrField fields[] = {
        {"enabled =", "enabled", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrFogState, enabled), 1374},
        {"start =", "start", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrFogState, start), 1375},
        {"end =", "end", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrFogState, end), 1376},
        {"density =", "density", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrFogState, density), 1377},
        {"color =", "color", KyrFieldType::kColor, KYR_FIELD_ADDRESS(KyrFogState, color), 1378},
        {"density func =", "density_func", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrFogState, density_func), 1379, &kDensityValues},
        {"apply func =", "apply_func", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrFogState, apply_func), 1380, &kApplyValues},
    };
    return fields;
}

KyrFogState::KyrFogState() { AddFieldProperties(*this, Fields()); }

void KyrFogState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrFogState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrFogState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrFogState>, kKyrFogStateType);
}

int32_t KyrFogState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrFogState) - sizeof(KyrRenderState));
}

// Mirrors Save: the base part plus the rows of the same table, so a new row is counted without a
// change here.
int32_t KyrFogState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
