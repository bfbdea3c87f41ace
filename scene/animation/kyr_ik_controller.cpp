/*
 * Moves a chain of joints towards its goals by trying one axis at a time over repeated passes.
 * Update checks the chain, refreshes the joints and sums the goal errors, then hands that running
 * error by reference through StepJoint to each joint's steps. After a successful step the joints
 * from that index onward are refreshed, so the next attempt works from current positions. The
 * joint list must therefore run from root to end. For streaming, Load sizes the lists and queues
 * ids that Link later resolves.
 */
#include "scene/animation/kyr_ik_controller.h"

#include <algorithm>

#include "base/string_format.h"
#include "scene/animation/kyr_ik_goal.h"
#include "scene/animation/kyr_ik_joint.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrIKController, KyrController);
KYR_STREAMED_CLASS(KyrIKController);

namespace {

// Needs a non-null start; an object without a parent is its own root.
const KyrSpatial* RootOf(const KyrSpatial* spatial) {
    while (spatial->GetParent()) spatial = spatial->GetParent();
    return spatial;
}

template <class T>
std::unique_ptr<KyrStringTree> ListTree(const char* title, const std::vector<KyrRef<T>>& objects) {
    auto tree = std::make_unique<KyrStringTree>(title);
    for (const auto& object : objects)
        if (object) tree->AppendChild(object->BuildStringTree(false));
    return tree;
}

}  // namespace

KyrIKController::KyrIKController() = default;

KyrIKController::KyrIKController(std::vector<KyrIKJoint*> joints, std::vector<KyrIKGoal*> goals,
                                 int32_t iteration_count, int32_t visit_order)
    : iterations(iteration_count),
      order(visit_order),
      joints_(joints.begin(), joints.end()),
      goals_(goals.begin(), goals.end()) {}

KyrIKController::~KyrIKController() = default;

// An index outside the list gives null, and so can a valid index whose reference is empty.
KyrIKJoint* KyrIKController::GetJoint(int32_t index) const {
    return index >= 0 && index < GetJointQuantity() ? joints_[size_t(index)].Get() : nullptr;
}

KyrIKGoal* KyrIKController::GetGoal(int32_t index) const {
    return index >= 0 && index < GetGoalQuantity() ? goals_[size_t(index)].Get() : nullptr;
}

// ---- Stream ----

void KyrIKController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Load(stream, link);
    // Clearing before the counts are checked means a rejected record leaves both lists empty,
    // though iterations and order have already been replaced.
    joints_.clear();
    goals_.clear();
    const int32_t joint_quantity = stream.ReadInt();
    const int32_t goal_quantity = stream.ReadInt();
    iterations = stream.ReadInt();
    order = stream.ReadInt();
    // One link id per joint and per goal follows.
    const size_t links = stream.GetRemaining() / 4;
    // The counts are added as size_t because two large int32 values could overflow. With 40 bytes
    // left there is room for 10 links, so 6 joints and 4 goals pass while 7 and 4 are rejected.
    if (joint_quantity < 0 || goal_quantity < 0 || size_t(joint_quantity) + size_t(goal_quantity) > links) {
        stream.RejectRecord(string_printf("an IK chain of %d joints and %d goals in a record that cannot hold them",
                                          int(joint_quantity), int(goal_quantity)));
        return;
    }
    for (int32_t i = 0; i < joint_quantity + goal_quantity; ++i) stream.QueueLinkId(link, stream.ReadUInt());
    // The new entries are null references until Link fills them, joints before goals, matching the
    // queued ids.
    joints_.resize(size_t(joint_quantity));
    goals_.resize(size_t(goal_quantity));
}

void KyrIKController::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Link(stream, link);
    for (auto& joint : joints_) stream.LinkReference(link, joint);
    for (auto& goal : goals_) stream.LinkReference(link, goal);
}

bool KyrIKController::Register(KyrStream& stream) {
    if (!KyrController::Register(stream)) return false;
    for (const auto& joint : joints_)
        if (joint) joint->Register(stream);
    for (const auto& goal : goals_)
        if (goal) goal->Register(stream);
    return true;
}

void KyrIKController::Save(KyrStream& stream) {
    KyrController::Save(stream);
    stream.WriteInt(GetJointQuantity());
    stream.WriteInt(GetGoalQuantity());
    stream.WriteInt(iterations);
    stream.WriteInt(order);
    for (const auto& joint : joints_) stream.WriteLink(joint.Get());
    for (const auto& goal : goals_) stream.WriteLink(goal.Get());
}

std::unique_ptr<KyrStringTree> KyrIKController::BuildIKTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrIKController&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrIKControllerType, object));
    tree->Append(TreeLine("joint quantity =", self.GetJointQuantity()));
    tree->Append(TreeLine("goal quantity =", self.GetGoalQuantity()));
    tree->Append(TreeLine("iterations =", self.iterations));
    // Any value other than ROOT_TO_END prints as END_TO_ROOT, which is also how Update treats it.
    tree->Append(self.order == ROOT_TO_END ? "order = ROOT_TO_END" : "order = END_TO_ROOT");
    tree->AppendChild(BuildControllerTree(object));
    tree->AppendChild(ListTree("joints", self.joints_));
    tree->AppendChild(ListTree("goals", self.goals_));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrIKController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildIKTree, kKyrIKControllerType);
}

int32_t KyrIKController::MemoryUsed() const {
    // Subtracting the base size avoids counting it twice; the lists count by capacity, since
    // reserved slots occupy memory too.
    return KyrController::MemoryUsed() +
           static_cast<int32_t>(sizeof(KyrIKController) - sizeof(KyrController) +
                                (joints_.capacity() + goals_.capacity()) * sizeof(KyrRef<KyrObject>));
}

int32_t KyrIKController::DiskUsed() const {
    // Sixteen bytes hold the two counts, iterations and order; 2 joints and 1 goal add 12 more for
    // their link ids.
    return KyrController::DiskUsed() + 16 + 4 * (GetJointQuantity() + GetGoalQuantity());
}

// ---- Solving ----

bool KyrIKController::IsChainUsable() const {
    // A missing controlled object, or one that is not spatial, makes the chain unusable.
    const auto* controlled = KyrCast<KyrSpatial>(GetObject());
    if (!controlled) return false;
    const KyrSpatial* root = RootOf(controlled);
    // All joint objects must share the controlled object's root. These checks are what let the
    // solving methods dereference joints and goals without null tests; empty lists pass.
    for (const auto& joint : joints_)
        if (!joint || !joint->GetObject() || RootOf(joint->GetObject()) != root) return false;
    for (const auto& goal : goals_)
        if (!goal || !goal->HasSpatials()) return false;
    return true;
}

float KyrIKController::GoalError() const {
    float error = 0.0f;
    for (const auto& goal : goals_) error += goal->GetSquaredDistance();
    return error;
}

void KyrIKController::RefreshFrom(size_t j) {
    // Joints before j lie nearer the root and are unaffected by its step, so they are left alone.
    for (size_t i = j; i < joints_.size(); ++i) joints_[i]->RefreshWorld(false);
}

bool KyrIKController::StepJoint(size_t j, float& error) {
    KyrIKJoint& joint = *joints_[j];
    bool stepped = false;
    for (int k = 0; k < 3; ++k) {
        // The permission is tested first, so a barred axis is never tried. The refresh must come
        // before the next axis, or that attempt would use outdated world data.
        if (joint.allow_trn[size_t(k)] && joint.StepTranslation(k, goals_, error)) {
            RefreshFrom(j);
            stepped = true;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (joint.allow_rot[size_t(k)] && joint.StepRotation(k, goals_, error)) {
            RefreshFrom(j);
            stepped = true;
        }
    }
    return stepped;
}

bool KyrIKController::Update(float) {
    if (!IsActive() || !IsChainUsable()) return false;
    // Every joint is refreshed before the error is summed, so the solve starts from the current
    // pose.
    for (const auto& joint : joints_) joint->RefreshWorld(true);
    float error = GoalError();
    const size_t count = joints_.size();
    // An iteration count of zero or less runs no pass, while a large one is capped at
    // kMaxIterations.
    const int32_t passes = std::min(iterations, kMaxIterations);
    for (int32_t pass = 0; pass < passes; ++pass) {
        bool stepped = false;
        for (size_t visit = 0; visit < count; ++visit) {
            // With four joints, ROOT_TO_END visits 0, 1, 2, 3 and any other order visits 3, 2, 1,
            // 0.
            const size_t j = order == ROOT_TO_END ? visit : count - 1 - visit;
            // StepJoint stands on the left so that it runs for each joint; with the operands
            // swapped, the first success would skip the rest of the pass.
            stepped = StepJoint(j, error) || stepped;
        }
        // A pass without a step leaves everything as it found it: the next
        // one would repeat it exactly.
        if (!stepped) break;
    }
    // The result is false whether or not a joint moved, so callers cannot use it to detect a
    // solve.
    return false;
}

}  // namespace vistrada
