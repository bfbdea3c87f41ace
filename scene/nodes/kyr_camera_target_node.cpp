/*
 * Updates the node and its children first, then gives the held camera, if there is one, the fresh
 * world matrix.
 */
#include "scene/nodes/kyr_camera_target_node.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrCameraTargetNode, KyrNode);
KYR_STREAMED_CLASS(KyrCameraTargetNode);

void KyrCameraTargetNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (held_) held_->SetTargetFromMatrix(GetWorld());
}

}  // namespace vistrada
