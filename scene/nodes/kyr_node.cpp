/*
 * Keeps an array of slots with counted child references and passes each operation on to the filled
 * ones. A change to a slot must keep the child's parent pointer and used_, the number of filled
 * slots, in step. Updates run down the tree and bounds come back up: a child's bound is settled
 * before its parent merges it. When streaming, Load sizes the slots and queues the ids, then Link
 * fills the slots.
 */
#include "scene/nodes/kyr_node.h"

#include <algorithm>

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrNode, KyrSpatial);
KYR_STREAMED_CLASS(KyrNode);

// A negative quantity gives no slots. The grow-by is stored as given and raised to at least 1
// where the array grows.
KyrNode::KyrNode(int32_t quantity, int32_t grow_by) : grow_by_(grow_by) {
    children_.resize(static_cast<size_t>(std::max(quantity, 0)));
}

// The parent test spares a child since attached to another node, because AttachChild does not
// remove it from its old slot.
KyrNode::~KyrNode() {
    // Children that outlive the node must not point at it.
    for (const auto& child : children_)
        if (child && child->parent_ == this) child->parent_ = nullptr;
}

// ---- Stream ----

void KyrNode::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrSpatial::Load(stream, link);
    grow_by_ = stream.ReadInt();
    if (stream.GetVersion() == 100) stream.ReadInt();  // a field of 1.00 nobody reads
    const int32_t count = stream.ReadCount(4);
    // The slots stay empty and used_ stays 0 until Link resolves the ids and counts the filled
    // ones.
    children_.assign(static_cast<size_t>(count), {});
    used_ = 0;
    for (int32_t i = 0; i < count; ++i) stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrNode::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrSpatial::Link(stream, link);
    for (auto& child : children_) {
        stream.LinkReference(link, child);
        if (child) {
            child->parent_ = this;
            ++used_;
        }
    }
}

bool KyrNode::Register(KyrStream& stream) {
    if (!KyrSpatial::Register(stream)) return false;
    for (const auto& child : children_)
        if (child) child->Register(stream);
    return true;
}

void KyrNode::Save(KyrStream& stream) {
    KyrSpatial::Save(stream);
    stream.WriteInt(grow_by_);
    stream.WriteInt(GetQuantity());
    // Empty slots write a link too, because Load expects one id per slot and the child indices
    // must survive.
    for (const auto& child : children_) stream.WriteLink(child.Get());
}

std::unique_ptr<KyrStringTree> KyrNode::BuildNodeTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrNode&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrNodeType, object));
    tree->Append(TreeLine("quantity =", self.GetQuantity()));
    tree->Append(TreeLine("used =", self.used_));
    tree->Append(TreeLine("grow by =", self.grow_by_));
    tree->AppendChild(self.KyrSpatial::BuildStringTree(false));
    for (const auto& child : self.children_)
        if (child) tree->AppendChild(child->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrNode::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildNodeTree, kKyrNodeType);
}

int32_t KyrNode::MemoryUsed() const {
    return KyrSpatial::MemoryUsed() + static_cast<int32_t>(sizeof(KyrNode) - sizeof(KyrSpatial)) +
           static_cast<int32_t>(children_.capacity() * sizeof(KyrRef<KyrSpatial>));
}

// The 8 bytes are the grow-by and the count, followed by 4 per slot, empty or not: 3 slots add 20
// bytes.
int32_t KyrNode::DiskUsed() const { return KyrSpatial::DiskUsed() + 8 + 4 * GetQuantity(); }

KyrObject* KyrNode::FindByName(const char* name) {
    // Depth first: this node, then each child's subtree in slot order, stopping at the first
    // match.
    if (KyrObject* found = KyrSpatial::FindByName(name)) return found;
    for (const auto& child : children_)
        if (child)
            if (KyrObject* found = child->FindByName(name)) return found;
    return nullptr;
}

void KyrNode::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrSpatial::FindAllByName(name, found);
    for (const auto& child : children_)
        if (child) child->FindAllByName(name, found);
}

// ---- Passes ----

void KyrNode::RunPreprocess(float time) {
    KyrSpatial::RunPreprocess(time);
    for (const auto& child : children_)
        if (child) child->RunPreprocess(time);
}

void KyrNode::RunPostprocess(float time) {
    KyrSpatial::RunPostprocess(time);
    for (const auto& child : children_)
        if (child) child->RunPostprocess(time);
}

void KyrNode::Pick(const KyrVector3f& origin, const KyrVector3f& direction, std::vector<KyrSpatial*>& results) {
    // A ray that misses the node's sphere skips the whole subtree, so picking depends on an
    // up-to-date bound.
    if (!RayMeetsSphere(GetNodeBound(), origin, direction)) return;
    for (const auto& child : children_)
        if (child) child->Pick(origin, direction, results);
}

void KyrNode::Draw(KyrRenderer& renderer) {
    for (const auto& child : children_)
        if (child) child->OnDraw(renderer);
}

void KyrNode::UpdateWorldData(float time) {
    KyrSpatial::UpdateWorldData(time);
    UpdateChildren(time);
}

void KyrNode::UpdateChildren(float time) {
    for (const auto& child : children_) {
        if (!child) continue;
        child->UpdateWorldData(time);
        child->UpdateWorldBound();
    }
}

void KyrNode::UpdateWorldBound() {
    // The first child's bound is taken as it is, since merging it with the default sphere could
    // distort the result. With no children the old bound stays.
    bool first = true;
    KyrSphere bound;
    for (const auto& child : children_) {
        if (!child) continue;
        bound = first ? child->GetNodeBound() : MergeSpheres(child->GetNodeBound(), bound);
        first = false;
    }
    if (!first) SetNodeBound(bound);
}

void KyrNode::UpdateRenderState(KyrStateStack& stack) {
    for (const auto& child : children_)
        if (child) child->UpdateRenderStates(&stack);
}

// ---- Children ----

void KyrNode::Grow(size_t quantity) {
    if (quantity > children_.size()) children_.resize(quantity);
}

int32_t KyrNode::AttachChild(KyrSpatial* child) {
    if (!child) return -1;
    child->parent_ = this;
    auto empty = std::find_if(children_.begin(), children_.end(), [](const auto& slot) { return !slot; });
    size_t index;
    if (empty != children_.end()) {
        index = static_cast<size_t>(empty - children_.begin());
    } else {
        // A grow-by below 1 would leave no room for the child.
        index = children_.size();
        // With 4 full slots and a grow-by of 3 the array grows to 7: the child goes into slot 4,
        // and slots 5 and 6 stay empty.
        Grow(children_.size() + static_cast<size_t>(std::max(grow_by_, 1)));
    }
    children_[index] = child;
    ++used_;
    return static_cast<int32_t>(index);
}

int32_t KyrNode::DetachChild(KyrSpatial* child) {
    if (!child) return -1;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].Get() != child) continue;
        // The slot may hold the last reference, so this one keeps the child alive while its parent
        // pointer is cleared.
        const KyrRef<KyrSpatial> keep = child;
        children_[i].Reset();
        child->parent_ = nullptr;
        --used_;
        return static_cast<int32_t>(i);
    }
    return -1;
}

KyrRef<KyrSpatial> KyrNode::DetachChildAt(int32_t index) {
    if (index < 0 || index >= GetQuantity() || !children_[size_t(index)]) return {};
    KyrRef<KyrSpatial> removed = std::move(children_[size_t(index)]);
    removed->parent_ = nullptr;
    --used_;
    return removed;
}

KyrRef<KyrSpatial> KyrNode::SetChild(int32_t index, KyrSpatial* child) {
    if (index < 0) return {};
    // At least one slot is added beyond the index, so that the index becomes valid: index 6 with a
    // grow-by of 0 gives 7 slots.
    if (index >= GetQuantity()) Grow(size_t(index) + size_t(std::max(grow_by_, 1)));
    KyrRef<KyrSpatial> previous = std::move(children_[size_t(index)]);
    // The old parent is cleared before the new one is set, so putting the same child back still
    // leaves this node as its parent.
    if (previous) {
        previous->parent_ = nullptr;
        --used_;
    }
    children_[size_t(index)] = child;
    if (child) {
        child->parent_ = this;
        ++used_;
    }
    return previous;
}

// An index out of range gives null, which the switch node relies on for -1.
KyrSpatial* KyrNode::GetChild(int32_t index) const {
    return index >= 0 && index < GetQuantity() ? children_[size_t(index)].Get() : nullptr;
}

}  // namespace vistrada
