/*
 * Gives the effect-file state its string tree and memory size; streaming is left to the inherited
 * methods, since the class adds no fields to the record.
 */
#include "scene/states/kyr_cg_fx_state.h"

#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrCgFXState, KyrRenderState);
KYR_STREAMED_CLASS(KyrCgFXState);
KYR_DEFAULT_STATE(KyrCgFXState);

std::unique_ptr<KyrStringTree> KyrCgFXState::BuildCgFXStateTree(const KyrObject& object) {
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrCgFXStateType, object));
    // The qualified call skips virtual dispatch, so the base text is built instead of this class's
    // own override being entered again.
    tree->AppendChild(object.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrCgFXState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildCgFXStateTree, kKyrCgFXStateType);
}

int32_t KyrCgFXState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrCgFXState) - sizeof(KyrRenderState));
}

}  // namespace vistrada
