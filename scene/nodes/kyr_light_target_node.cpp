/*
 * Updates the node and its children first, then passes the resulting world transform to the held
 * light, if any.
 */
#include "scene/nodes/kyr_light_target_node.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrLightTargetNode, KyrNode);
KYR_STREAMED_CLASS(KyrLightTargetNode);

void KyrLightTargetNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (held_) held_->SetTarget(GetWorld());
}

}  // namespace vistrada
