// KyrLightTargetNode: a node that aims a light: after each world-data update the
// light's target follows the node's world.
#pragma once

#include "scene/nodes/kyr_holding_node.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrLightTargetNode);

class KyrLightTargetNode : public KyrHoldingNode<KyrLight> {
public:
    KyrLightTargetNode() = default;
    explicit KyrLightTargetNode(KyrLight* light) : KyrHoldingNode(light) {}

    static const KyrTypeRecord& ClassType() { return kKyrLightTargetNodeType; }
    const KyrTypeRecord& GetType() const override { return kKyrLightTargetNodeType; }
    void UpdateWorldData(float time) override;

    KyrLight* GetLight() const { return held_.Get(); }
    void SetLight(KyrLight* light) { held_ = light; }
};

}  // namespace vistrada
