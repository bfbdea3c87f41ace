// KyrLightNode: a node that places a light: after each world-data update the
// light takes the node's offset world and then the time.
#pragma once

#include "scene/nodes/kyr_holding_node.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrLightNode);

class KyrLightNode : public KyrHoldingNode<KyrLight> {
public:
    KyrLightNode() = default;
    explicit KyrLightNode(KyrLight* light) : KyrHoldingNode(light) {}

    static const KyrTypeRecord& ClassType() { return kKyrLightNodeType; }
    const KyrTypeRecord& GetType() const override { return kKyrLightNodeType; }
    void UpdateWorldData(float time) override;

    KyrLight* GetLight() const { return held_.Get(); }
    void SetLight(KyrLight* light) { held_ = light; }
};

}  // namespace vistrada
