/*
 * Keeps one on/off field in a table that the constructor, Load, Save and DiskUsed share, so even
 * this single flag is described in one place.
 */
#include "scene/states/kyr_dither_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrDitherState, KyrRenderState);
KYR_STREAMED_CLASS(KyrDitherState);
KYR_FIELD_TABLE(KyrDitherState);
KYR_DEFAULT_STATE(KyrDitherState);

KyrFieldTable KyrDitherState::Fields() {
    static const KyrField fields[] = {
        {"enabled =", "enabled", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrDitherState, enabled), 1324},
    };
    return fields;
}

KyrDitherState::KyrDitherState() { AddFieldProperties(*this, Fields()); }

void KyrDitherState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrDitherState::Save(KyrStream& stream) {
    // Base data goes out ahead of the flag, matching the order in which Load takes it back;
    // swapping either one alone would misread the record.
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrDitherState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrDitherState>, kKyrDitherStateType);
}

int32_t KyrDitherState::MemoryUsed() const {
    // The base counts its own bytes, so just the growth in object size is added.
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrDitherState) - sizeof(KyrRenderState));
}

int32_t KyrDitherState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
