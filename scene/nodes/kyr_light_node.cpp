#include "scene/nodes/kyr_light_node.h"

namespace vistrada {

void KyrLightNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (held_) {
        held_->SetWorldTransform(GetOffsetWorld());
        held_->UpdateTime(time);
    }
}

}  // namespace vistrada
