// KyrCameraTargetNode: a node that aims a camera: after each world-data update the
// camera's target follows the node's world.
#pragma once

#include "scene/nodes/kyr_holding_node.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrCameraTargetNode);

class KyrCameraTargetNode : public KyrHoldingNode<KyrCamera> {
public:
    KyrCameraTargetNode() = default;
    explicit KyrCameraTargetNode(KyrCamera* camera) : KyrHoldingNode(camera) {}

    static const KyrTypeRecord& ClassType() { return kKyrCameraTargetNodeType; }
    const KyrTypeRecord& GetType() const override { return kKyrCameraTargetNodeType; }
    void UpdateWorldData(float time) override;

    KyrCamera* GetCamera() const { return held_.Get(); }
    void SetCamera(KyrCamera* camera) { held_ = camera; }
};

}  // namespace vistrada
