/*
 * Streams, lists and measures a single on/off flag through a field table with one row, on top of
 * what KyrRenderState does.
 */
#include "scene/states/kyr_wireframe_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrWireframeState, KyrRenderState);
KYR_STREAMED_CLASS(KyrWireframeState);
KYR_FIELD_TABLE(KyrWireframeState);
// The built-in default has the flag off, so a path without a state of this kind resolves to no
// wireframe.
KYR_DEFAULT_STATE(KyrWireframeState);

KyrFieldTable KyrWireframeState::Fields() {
    static const KyrField fields[] = {
        {"enabled =", "enabled", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrWireframeState, enabled), 1574},
    };
    return fields;
}

// The member initialiser has run before this body, so enabled already holds false when its
// property is added.
KyrWireframeState::KyrWireframeState() { AddFieldProperties(*this, Fields()); }

void KyrWireframeState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

// The base part goes first, as in Load; the two must keep the same order.
void KyrWireframeState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrWireframeState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrWireframeState>, kKyrWireframeStateType);
}

int32_t KyrWireframeState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrWireframeState) - sizeof(KyrRenderState));
}

int32_t KyrWireframeState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
