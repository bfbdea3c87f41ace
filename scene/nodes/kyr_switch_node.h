// KyrSwitchNode: a node that draws only its active child (none at -1). Every
// other pass visits all children.
#pragma once

#include "scene/nodes/kyr_node.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrSwitchNode);

// Pick is overridden as well as Draw, so inactive children are not picked either; updates and name
// searches still cover them.
class KyrSwitchNode : public KyrNode {
public:
    KyrSwitchNode() = default;
    KyrSwitchNode(int32_t quantity, int32_t grow_by) : KyrNode(quantity, grow_by) {}

    static const KyrTypeRecord& ClassType() { return kKyrSwitchNodeType; }

    const KyrTypeRecord& GetType() const override { return kKyrSwitchNodeType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    void Pick(const KyrVector3f& origin, const KyrVector3f& direction, std::vector<KyrSpatial*>& results) override;
    void Draw(KyrRenderer& renderer) override;

    int32_t GetActiveChild() const { return active_child_; }
    // The index is stored as given; one without a child makes drawing and picking do nothing.
    void SetActiveChild(int32_t index) { active_child_ = index; }

    static std::unique_ptr<KyrStringTree> BuildSwitchNodeTree(const KyrObject& object);

protected:
    // Slot of the child to draw, or -1 for none. KyrDlodNode overwrites it at each draw.
    int32_t active_child_ = -1;
};

}  // namespace vistrada
