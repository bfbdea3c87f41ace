/*
 * Updates the node and its children first, so the held light, if any, receives a current transform
 * before its time.
 */
#include "scene/nodes/kyr_light_node.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrLightNode, KyrNode);
KYR_STREAMED_CLASS(KyrLightNode);

void KyrLightNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (held_) {
        held_->SetWorldTransform(GetOffsetWorld());
        held_->UpdateTime(time);
    }
}

}  // namespace vistrada
