/*
 * Implements a tree node that carries a light: after its own update it gives the light the offset
 * world and then the time. The light is not a child of the node but a separate reference, so each
 * operation that should reach it calls it explicitly after the KyrNode part. In the stream it is a
 * link ID, which Load queues and Link resolves.
 */
#include "scene/kyr_light_node.h"

#include "scene/kyr_light.h"
#include "scene/kyr_stream.h"
#include "scene/kyr_string_tree.h"

namespace vistrada {

KyrLightNode::KyrLightNode() = default;

KyrLightNode::KyrLightNode(KyrLight* light) : light_(light) {}

KyrLightNode::~KyrLightNode() = default;

void KyrLightNode::SetLight(KyrLight* light) { light_ = light; }

void KyrLightNode::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Load(stream, link);
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrLightNode::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Link(stream, link);
    // Follows the base call, just as Load queues this ID after the base has loaded.
    stream.LinkReference(link, light_);
}

bool KyrLightNode::Register(KyrStream& stream) {
    if (!KyrNode::Register(stream)) return false;
    // Reached only when the base accepts the registration, so a false result stops here.
    if (light_) light_->Register(stream);
    return true;
}

void KyrLightNode::Save(KyrStream& stream) {
    KyrNode::Save(stream);
    stream.WriteLink(light_.Get());
}

std::unique_ptr<KyrStringTree> KyrLightNode::BuildLightNodeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrLightNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrLightNodeType, object));
    // Builds the KyrNode part as its own subtree; an unqualified call would recurse into this
    // class.
    tree->AppendChild(self.KyrNode::BuildStringTree(false));
    if (self.light_) tree->AppendChild(self.light_->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrLightNode::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildLightNodeTree, kKyrLightNodeType);
}

int32_t KyrLightNode::MemoryUsed() const {
    return KyrNode::MemoryUsed() + static_cast<int32_t>(sizeof(KyrLightNode) - sizeof(KyrNode));
}

int32_t KyrLightNode::DiskUsed() const { return KyrNode::DiskUsed() + 4; }

KyrObject* KyrLightNode::FindByName(const char* name) {
    if (KyrObject* found = KyrNode::FindByName(name)) return found;
    // Null means that neither the node's search nor the light's found the name.
    return light_ ? light_->FindByName(name) : nullptr;
}

void KyrLightNode::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrNode::FindAllByName(name, found);
    if (light_) light_->FindAllByName(name, found);
}

void KyrLightNode::UpdateWorldData(float time) {
    KyrNode::UpdateWorldData(time);
    if (light_) {
        // The transform is set before the time, so the light's controllers run with the new
        // placement already in effect.
        light_->SetWorldTransform(GetOffsetWorld());
        light_->UpdateTime(time);
    }
}

}  // namespace vistrada
