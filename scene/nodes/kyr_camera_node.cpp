#include "scene/nodes/kyr_camera_node.h"

namespace vistrada {

void KyrCameraNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (held_) held_->SetFrameFromMatrix(GetOffsetWorld());
}

}  // namespace vistrada
