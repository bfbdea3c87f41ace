/*
 * Measures one aim of a joint chain between two spatials of the scene tree, and streams that aim
 * with its weight. Positions are read afresh from the spatials' world triples on each call, so
 * they follow the joints as these refresh the triples during a solve. Loading takes two phases:
 * Load queues the ids of the spatials, and Link later turns them into pointers.
 */
#include "scene/animation/kyr_ik_goal.h"

#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrIKGoal, KyrObject);
KYR_STREAMED_CLASS(KyrIKGoal);

namespace {

KyrVector3f WorldPosition(const KyrSpatial& spatial) {
    KyrMatrix3 rotate;
    KyrVector3f translate;
    float scale = 1.0f;
    spatial.GetWorldTriple(rotate, translate, scale);
    return translate;
}

}  // namespace

KyrIKGoal::KyrIKGoal() = default;

KyrIKGoal::KyrIKGoal(KyrSpatial* target, KyrSpatial* effector, float goal_weight)
    : weight(goal_weight), target_(target), effector_(effector) {}

KyrIKGoal::~KyrIKGoal() = default;

void KyrIKGoal::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Load(stream, link);
    weight = stream.ReadFloat();
    // Target first, then effector: Save writes the links and Link resolves them in this same
    // order, so a swap in one place alone would exchange the two ends.
    stream.QueueLinkId(link, stream.ReadUInt());
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrIKGoal::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Link(stream, link);
    stream.LinkWeakPointer(link, target_);
    stream.LinkWeakPointer(link, effector_);
}

bool KyrIKGoal::Register(KyrStream& stream) {
    if (!KyrObject::Register(stream)) return false;
    // The spatials are registered only when the base call accepts this goal; either may be null.
    if (target_) target_->Register(stream);
    if (effector_) effector_->Register(stream);
    return true;
}

void KyrIKGoal::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    stream.WriteFloat(weight);
    stream.WriteLink(target_);
    stream.WriteLink(effector_);
}

std::unique_ptr<KyrStringTree> KyrIKGoal::BuildGoalTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrIKGoal&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrIKGoalType, object));
    tree->Append(TreeLineFloat("weight =", self.weight));
    // The qualified call builds the base part alone; a virtual call would come back to this class.
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrIKGoal::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildGoalTree, kKyrIKGoalType);
}

int32_t KyrIKGoal::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrIKGoal) - sizeof(KyrObject));
}

// Four bytes for the weight and four for each of the two links.
int32_t KyrIKGoal::DiskUsed() const { return KyrObject::DiskUsed() + 12; }

// Neither position getter tests its pointer, so HasSpatials must hold first.
KyrVector3f KyrIKGoal::GetTargetPosition() const { return WorldPosition(*target_); }
KyrVector3f KyrIKGoal::GetEffectorPosition() const { return WorldPosition(*effector_); }
bool KyrIKGoal::HasSpatials() const { return target_ && effector_; }
KyrSpatial* KyrIKGoal::GetTarget() const { return target_; }
KyrSpatial* KyrIKGoal::GetEffector() const { return effector_; }

}  // namespace vistrada
