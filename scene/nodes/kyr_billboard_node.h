// KyrBillboardNode: a node that turns about its model y axis to face the
// camera when it is drawn.
//
// Its UpdateWorldData only stores the time (and the bound). Drawing computes
// the classic world triple from the parent's, turns it towards the camera,
// makes it the node's world, updates the children with the stored time and
// draws them.
#pragma once

#include "scene/nodes/kyr_node.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrBillboardNode);

class KyrBillboardNode : public KyrNode {
public:
    KyrBillboardNode() = default;
    KyrBillboardNode(int32_t quantity, int32_t grow_by) : KyrNode(quantity, grow_by) {}

    static const KyrTypeRecord& ClassType() { return kKyrBillboardNodeType; }

    const KyrTypeRecord& GetType() const override { return kKyrBillboardNodeType; }
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    void Draw(KyrRenderer& renderer) override;
    void UpdateWorldData(float time) override;

    static std::unique_ptr<KyrStringTree> BuildBillboardNodeTree(const KyrObject& object);

private:
    float stored_time_ = 0.0f;
};

}  // namespace vistrada
