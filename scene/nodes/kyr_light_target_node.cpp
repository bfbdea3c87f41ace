#include "scene/nodes/kyr_light_target_node.h"

namespace vistrada {

void KyrLightTargetNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (held_) held_->SetTarget(GetWorld());
}

}  // namespace vistrada
