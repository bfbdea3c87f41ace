/*
 * Runs the base node update first, then hands the resulting offset world to the held object, if
 * any.
 */
#include "scene/nodes/kyr_camera_node.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrCameraNode, KyrNode);
KYR_STREAMED_CLASS(KyrCameraNode);

void KyrCameraNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (held_) held_->SetFrameFromMatrix(GetOffsetWorld());
}

}  // namespace vistrada
