#include "scene/nodes/kyr_camera_target_node.h"

namespace vistrada {

void KyrCameraTargetNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (held_) held_->SetTargetFromMatrix(GetWorld());
}

}  // namespace vistrada
