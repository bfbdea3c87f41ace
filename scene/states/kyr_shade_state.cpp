/*
 * Describes flat or smooth shading through one field table, which the object's properties,
 * loading, saving, the debug tree and the disk size share. A row added to Fields therefore reaches
 * them all without further code.
 */
#include "scene/states/kyr_shade_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrShadeState, KyrRenderState);
KYR_STREAMED_CLASS(KyrShadeState);
KYR_FIELD_TABLE(KyrShadeState);
KYR_DEFAULT_STATE(KyrShadeState);

namespace {

// Listed in the order of Mode, so FLAT is 0 and SMOOTH is 1; a new mode needs its name here and a
// higher count below.
const char* const kModeNames[] = {"FLAT", "SMOOTH"};
const KyrEnumeration kModeValues{kModeNames, 2};

}  // namespace

KyrFieldTable KyrShadeState::Fields() {
    static const KyrField fields[] = {
        {"mode =", "mode", KyrFieldType::kInt, KYR_FIELD_ADDRESS(KyrShadeState, mode), 1474, &kModeValues},
    };
    return fields;
}

KyrShadeState::KyrShadeState() { AddFieldProperties(*this, Fields()); }

void KyrShadeState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrShadeState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrShadeState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrShadeState>, kKyrShadeStateType);
}

// KyrRenderState declares no data members, so the difference in size is what this class adds.
int32_t KyrShadeState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrShadeState) - sizeof(KyrRenderState));
}

int32_t KyrShadeState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
