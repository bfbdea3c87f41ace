/*
 * Narrows picking and drawing to the active child, while updates, searches and registration stay
 * with KyrNode and reach all children. The active index is looked up through GetChild at each use,
 * so it may name no child.
 */
#include "scene/nodes/kyr_switch_node.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrSwitchNode, KyrNode);
KYR_STREAMED_CLASS(KyrSwitchNode);

void KyrSwitchNode::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Load(stream, link);
    // Follows the node fields, in the order Save writes.
    active_child_ = stream.ReadInt();
}

void KyrSwitchNode::Save(KyrStream& stream) {
    KyrNode::Save(stream);
    stream.WriteInt(active_child_);
}

std::unique_ptr<KyrStringTree> KyrSwitchNode::BuildSwitchNodeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrSwitchNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrSwitchNodeType, object));
    tree->Append(TreeLine("active child =", self.active_child_));
    tree->AppendChild(self.KyrNode::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrSwitchNode::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildSwitchNodeTree, kKyrSwitchNodeType);
}

int32_t KyrSwitchNode::MemoryUsed() const {
    // The size difference adds this class's own fields without counting the base twice.
    return KyrNode::MemoryUsed() + static_cast<int32_t>(sizeof(KyrSwitchNode) - sizeof(KyrNode));
}

// The extra 4 bytes are the active index.
int32_t KyrSwitchNode::DiskUsed() const { return KyrNode::DiskUsed() + 4; }

void KyrSwitchNode::Pick(const KyrVector3f& origin, const KyrVector3f& direction,
                         std::vector<KyrSpatial*>& results) {
    // At -1, past the last slot or on an empty slot this is null, and the pick adds nothing.
    KyrSpatial* active = GetChild(active_child_);
    if (active && RayMeetsSphere(GetNodeBound(), origin, direction)) active->Pick(origin, direction, results);
}

void KyrSwitchNode::Draw(KyrRenderer& renderer) {
    if (KyrSpatial* active = GetChild(active_child_)) active->OnDraw(renderer);
}

}  // namespace vistrada
