/*
 * Keeps an on/off flag, a material colour choice and a face choice in one field table. The
 * constructor adds the rows as properties, Load and Save pass over them after the base part, and
 * the debug tree and disk size read them too.
 */
#include "scene/states/kyr_vertex_color_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrVertexColorState, KyrRenderState);
KYR_STREAMED_CLASS(KyrVertexColorState);
KYR_FIELD_TABLE(KyrVertexColorState);
KYR_DEFAULT_STATE(KyrVertexColorState);

namespace {

// Both name lists follow their enums, so a mode of 4 is AMBIENT_AND_DIFFUSE and a face of 2 is
// FRONT_AND_BACK, the two defaults.
const char* const kModeNames[] = {"EMISSION", "AMBIENT", "DIFFUSE", "SPECULAR", "AMBIENT_AND_DIFFUSE"};
const KyrEnumeration kModeValues{kModeNames, 5};
const char* const kFaceNames[] = {"FRONT", "BACK", "FRONT_AND_BACK"};
const KyrEnumeration kFaceValues{kFaceNames, 3};

}  // namespace

KyrFieldTable KyrVertexColorState::Fields() {
    // The row order is the stream order, not the id order: enabled comes first with 1526, ahead of
    // 1524 and 1525. Sorting the rows by id would change the record.
    static const KyrField fields[] = {
        {"enabled =", "enabled", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrVertexColorState, enabled), 1526},
        {"mode =", "mode", KyrFieldType::kInt, KYR_FIELD_ADDRESS(KyrVertexColorState, mode), 1524, &kModeValues},
        {"face =", "face", KyrFieldType::kInt, KYR_FIELD_ADDRESS(KyrVertexColorState, face), 1525, &kFaceValues},
    };
    return fields;
}

KyrVertexColorState::KyrVertexColorState() { AddFieldProperties(*this, Fields()); }

void KyrVertexColorState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrVertexColorState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrVertexColorState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrVertexColorState>, kKyrVertexColorStateType);
}

int32_t KyrVertexColorState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrVertexColorState) - sizeof(KyrRenderState));
}

int32_t KyrVertexColorState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
