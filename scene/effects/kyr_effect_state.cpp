/*
 * Carries the links and default behaviour that effects share: a plain pointer to the target and a
 * counted reference to the next effect. Saving writes the two links in a fixed order; Load queues
 * their ids in that order and Link later resolves them in the same order. Registration and name
 * searches visit the object itself, then the target, then the rest of the chain.
 */
#include "scene/effects/kyr_effect_state.h"

#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectState, KyrObject);
KYR_ABSTRACT_CLASS(KyrEffectState);

void KyrEffectState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Load(stream, link);
    stream.QueueLinkId(link, stream.ReadUInt());  // target
    stream.QueueLinkId(link, stream.ReadUInt());  // next effect
}

void KyrEffectState::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Link(stream, link);
    // Links resolve in the order Load queued them, so target must stay ahead of next here, in Load
    // and in Save.
    target_ = stream.LinkPointer<KyrSpatial>(link);
    stream.LinkReference(link, next_);
}

bool KyrEffectState::Register(KyrStream& stream) {
    // A refusal by the base stops the walk at this object, before it goes on to the target and the
    // next effect.
    if (!KyrObject::Register(stream)) return false;
    if (target_) target_->Register(stream);
    if (next_) next_->Register(stream);
    return true;
}

void KyrEffectState::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    stream.WriteLink(target_);
    stream.WriteLink(next_.Get());
}

std::unique_ptr<KyrStringTree> KyrEffectState::BuildEffectStateTree(const KyrObject& object) {
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrEffectStateType, object));
    // The qualified call bypasses virtual dispatch; a virtual one would enter the derived class's
    // tree builder, which can lead back here.
    tree->AppendChild(object.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrEffectState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildEffectStateTree, kKyrEffectStateType);
}

int32_t KyrEffectState::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrEffectState) - sizeof(KyrObject));
}

// The 8 bytes are the two link ids, target and next, at 4 bytes each.
int32_t KyrEffectState::DiskUsed() const { return KyrObject::DiskUsed() + 8; }

KyrObject* KyrEffectState::FindByName(const char* name) {
    if (KyrObject* found = KyrObject::FindByName(name)) return found;
    if (target_)
        if (KyrObject* found = target_->FindByName(name)) return found;
    return next_ ? next_->FindByName(name) : nullptr;
}

void KyrEffectState::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrObject::FindAllByName(name, found);
    if (target_) target_->FindAllByName(name, found);
    if (next_) next_->FindAllByName(name, found);
}

void KyrEffectState::SetTarget(KyrSpatial* target) { target_ = target; }

bool KyrEffectState::UpdateEffect(float time) {
    UpdateControllers(time, -1);
    return true;
}

bool KyrEffectState::PublishEffect() { return true; }

bool KyrEffectState::DrawEffect() { return true; }

}  // namespace vistrada
