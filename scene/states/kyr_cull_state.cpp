/*
 * Registers face culling as a streamed state whose three fields live in one table. The constructor
 * turns the rows into properties, Load and Save pass the table on after the base part of the
 * record, and DiskUsed measures from it, so a field added to the table reaches all of them at
 * once. The two face settings are plain integers paired with name lists.
 */
#include "scene/states/kyr_cull_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrCullState, KyrRenderState);
KYR_STREAMED_CLASS(KyrCullState);
KYR_FIELD_TABLE(KyrCullState);
KYR_DEFAULT_STATE(KyrCullState);

namespace {

// Index equals enum value here and in the cull list: CCW is 0 and CW is 1, FRONT is 0 and BACK is
// 1.
const char* const kFrontFaceNames[] = {"CCW", "CW"};
const KyrEnumeration kFrontFaceValues{kFrontFaceNames, 2};
const char* const kCullFaceNames[] = {"FRONT", "BACK"};
const KyrEnumeration kCullFaceValues{kCullFaceNames, 2};

}  // namespace

KyrFieldTable KyrCullState::Fields() {
    static const KyrField fields[] = {
        {"enabled =", "enabled", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrCullState, enabled), 1274},
        {"front face =", "front_face", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrCullState, front_face), 1275, &kFrontFaceValues},
        {"cull face =", "cull_face", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrCullState, cull_face), 1276, &kCullFaceValues},
    };
    return fields;
}

KyrCullState::KyrCullState() { AddFieldProperties(*this, Fields()); }

void KyrCullState::Load(KyrStream& stream, KyrStreamLink& link) {
    // The base part must be read first because Save writes it first.
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrCullState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrCullState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrCullState>, kKyrCullStateType);
}

int32_t KyrCullState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrCullState) - sizeof(KyrRenderState));
}

int32_t KyrCullState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
