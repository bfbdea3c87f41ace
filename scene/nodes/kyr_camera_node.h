// KyrCameraNode: a node that places a camera: after each world-data update the
// camera's frame follows the node's offset world.
#pragma once

#include "scene/nodes/kyr_holding_node.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrCameraNode);

class KyrCameraNode : public KyrHoldingNode<KyrCamera> {
public:
    KyrCameraNode() = default;
    explicit KyrCameraNode(KyrCamera* camera) : KyrHoldingNode(camera) {}

    static const KyrTypeRecord& ClassType() { return kKyrCameraNodeType; }
    const KyrTypeRecord& GetType() const override { return kKyrCameraNodeType; }
    void UpdateWorldData(float time) override;

    KyrCamera* GetCamera() const { return held_.Get(); }
    void SetCamera(KyrCamera* camera) { held_ = camera; }
};

}  // namespace vistrada
