/*
 * Handles one held reference on top of what KyrNode does for the children. Load only queues the
 * object's link id, and Link later turns it into a reference. The reference may be null, in which
 * case the registering, printing and searching steps pass over it.
 */
#include "scene/nodes/kyr_holding_node.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

template <class Held>
void KyrHoldingNode<Held>::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Load(stream, link);
    stream.QueueLinkId(link, stream.ReadUInt());
}

template <class Held>
void KyrHoldingNode<Held>::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrNode::Link(stream, link);
    // The children resolve first, matching the order in which Load queued the ids.
    stream.LinkReference(link, held_);
}

template <class Held>
bool KyrHoldingNode<Held>::Register(KyrStream& stream) {
    // When the base returns false, the held object is not registered either.
    if (!KyrNode::Register(stream)) return false;
    if (held_) held_->Register(stream);
    return true;
}

template <class Held>
void KyrHoldingNode<Held>::Save(KyrStream& stream) {
    KyrNode::Save(stream);
    stream.WriteLink(held_.Get());
}

// The header names the concrete node class.
template <class Held>
std::unique_ptr<KyrStringTree> KyrHoldingNode<Held>::BuildHoldingNodeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrHoldingNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(object.GetType(), object));
    tree->AppendChild(self.KyrNode::BuildStringTree(false));
    if (self.held_) tree->AppendChild(self.held_->BuildStringTree(false));
    return tree;
}

template <class Held>
std::unique_ptr<KyrStringTree> KyrHoldingNode<Held>::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildHoldingNodeTree, GetType());
}

template <class Held>
int32_t KyrHoldingNode<Held>::MemoryUsed() const {
    // Counts the reference itself, not the held object's own memory.
    return KyrNode::MemoryUsed() + static_cast<int32_t>(sizeof(KyrHoldingNode) - sizeof(KyrNode));
}

template <class Held>
int32_t KyrHoldingNode<Held>::DiskUsed() const {
    return KyrNode::DiskUsed() + 4;
}

template <class Held>
KyrObject* KyrHoldingNode<Held>::FindByName(const char* name) {
    // A match in the node or its children wins over one in the held object.
    if (KyrObject* found = KyrNode::FindByName(name)) return found;
    return held_ ? held_->FindByName(name) : nullptr;
}

template <class Held>
void KyrHoldingNode<Held>::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrNode::FindAllByName(name, found);
    if (held_) held_->FindAllByName(name, found);
}

// The template bodies live in this source file, so another held type needs its own instantiation
// here and an extern declaration in the header.
template class KyrHoldingNode<KyrCamera>;
template class KyrHoldingNode<KyrLight>;

}  // namespace vistrada
