/*
 * Implements a tree node that aims a light: after its own update it passes its world matrix to the
 * light's SetTarget. The light's placement and time are not touched here, so the target node moves
 * only the point aimed at. Load queues the light's link ID, Link resolves it, and Save writes it
 * back at the same place, after the KyrNode data.
 */
#include "scene/kyr_light_target_node.h"

#include "scene/kyr_light.h"
#include "scene/kyr_stream.h"
#include "scene/kyr_string_tree.h"

namespace vistrada {

KyrLightTargetNode::KyrLightTargetNode() = default;

KyrLightTargetNode::KyrLightTargetNode(KyrLight* light) : light_(light) {}

KyrLightTargetNode::~KyrLightTargetNode() = default;

void KyrLightTargetNode::SetLight(KyrLight* light) { light_ = light; }

void KyrLightTargetNode::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Load(stream, link);
    // Only the ID is read here; the light stays unset until Link.
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrLightTargetNode::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Link(stream, link);
    stream.LinkReference(link, light_);
}

bool KyrLightTargetNode::Register(KyrStream& stream) {
    // False ends the registration before the light is reached.
    if (!KyrNode::Register(stream)) return false;
    if (light_) light_->Register(stream);
    return true;
}

void KyrLightTargetNode::Save(KyrStream& stream) {
    KyrNode::Save(stream);
    stream.WriteLink(light_.Get());
}

std::unique_ptr<KyrStringTree> KyrLightTargetNode::BuildLightTargetNodeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrLightTargetNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrLightTargetNodeType, object));
    tree->AppendChild(self.KyrNode::BuildStringTree(false));
    // The light's subtree follows the KyrNode one and is left out when no light is set.
    if (self.light_) tree->AppendChild(self.light_->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrLightTargetNode::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildLightTargetNodeTree, kKyrLightTargetNodeType);
}

int32_t KyrLightTargetNode::MemoryUsed() const {
    return KyrNode::MemoryUsed() + static_cast<int32_t>(sizeof(KyrLightTargetNode) - sizeof(KyrNode));
}

// Adds the link ID alone; the light's own data is not counted here.
int32_t KyrLightTargetNode::DiskUsed() const { return KyrNode::DiskUsed() + 4; }

KyrObject* KyrLightTargetNode::FindByName(const char* name) {
    if (KyrObject* found = KyrNode::FindByName(name)) return found;
    return light_ ? light_->FindByName(name) : nullptr;
}

void KyrLightTargetNode::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    // The base search comes first, so the light's matches end up last.
    KyrNode::FindAllByName(name, found);
    if (light_) light_->FindAllByName(name, found);
}

void KyrLightTargetNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    // Uses the world, not the offset world that KyrLightNode gives its light.
    if (light_) light_->SetTarget(GetWorld());
}

}  // namespace vistrada
