/*
 * Computes single steps of an inverse kinematics solve for one joint, and refreshes that joint's
 * world triple from its parent. A step method finds the best move on one axis in closed form,
 * damps it, clamps it to the limits, predicts the goal error and writes the local transform only
 * if the error falls. The world triples still show the old pose after a taken step, so
 * RefreshWorld must run on this joint and then on those below it before the next step reads any
 * position. The step methods do not look at the allow flags; the caller has to.
 */
#include "scene/animation/kyr_ik_joint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/animation/kyr_ik_goal.h"
#include "scene/animation/kyr_interpolation.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrIKJoint, KyrObject);
KYR_STREAMED_CLASS(KyrIKJoint);

namespace {

// Below this a step's normal equation is degenerate.
constexpr float kZeroTolerance = 1.1920929e-7f;
constexpr KyrVector3f kUnitAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Returns a reference, so that callers can write the chosen component in place; any k other than 0
// or 1 selects z.
template <class Vector>
auto& Component(Vector& v, int k) {
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

struct Triple {
    KyrMatrix3 rotate;
    KyrVector3f translate;
    float scale = 1.0f;
};

Triple WorldTriple(const KyrSpatial& spatial) {
    Triple triple;
    spatial.GetWorldTriple(triple.rotate, triple.translate, triple.scale);
    return triple;
}

// Moves `value` by `step` but not past [low, high]: the step is shortened to
// the limit it reaches. The new value is returned.
float ClampStep(float value, float& step, float low, float high) {
    // With value 3, step 4 and high 5 the step becomes 2 and 5 is returned. A value that starts
    // outside the range is pulled back to the limit, even by a step of 0, so the step may also
    // grow or change sign.
    const float desired = value + step;
    if (desired <= low) {
        step = low - value;
        return low;
    }
    if (desired >= high) {
        step = high - value;
        return high;
    }
    return desired;
}

// The Euler angles (x, y, z) of a rotation in the Z-Y-X convention; x is 0
// where y reaches ±90 degrees and only z ± x is defined.
KyrVector3f EulerZYX(const KyrMatrix3& m) {
    // In Rz * Ry * Rx this element is -sin(y), which gives y directly. At 1 or -1 the cosine of y
    // is 0, and the elements that the other two angles are read from vanish with it.
    const float m20 = m.m[2][0];
    if (m20 < 1.0f && m20 > -1.0f)
        return {std::atan2(m.m[2][1], m.m[2][2]), std::asin(-m20), std::atan2(m.m[1][0], m.m[0][0])};
    const float y = m20 > 0.0f ? -std::numbers::pi_v<float> / 2 : std::numbers::pi_v<float> / 2;
    // With x taken as 0 these two elements are -sin(z) and cos(z), so z carries the whole
    // remaining turn.
    return {0.0f, y, std::atan2(-m.m[0][1], m.m[1][1])};
}

KyrMatrix3 FromEulerZYX(const KyrVector3f& angles) {
    // The turn about x acts on a vector first and the one about z last. The order must match
    // EulerZYX, or an angle read, changed and written back would also disturb the other two.
    return AxisAngleRotation(kUnitAxes[2], angles.z) * AxisAngleRotation(kUnitAxes[1], angles.y) *
           AxisAngleRotation(kUnitAxes[0], angles.x);
}

std::string FormatFlags(const std::array<bool, 3>& flags) {
    std::string text;
    for (bool flag : flags) text += flag ? "true " : "false ";
    return text;
}

}  // namespace

KyrIKJoint::KyrIKJoint(KyrSpatial* object)
    : min_rot{-std::numbers::pi_v<float>, -std::numbers::pi_v<float>, -std::numbers::pi_v<float>},
      max_rot{std::numbers::pi_v<float>, std::numbers::pi_v<float>, std::numbers::pi_v<float>},
      object_(object) {}

KyrIKJoint::~KyrIKJoint() = default;

KyrSpatial* KyrIKJoint::GetObject() const { return object_; }

// ---- Stream ----

void KyrIKJoint::Load(KyrStream& stream, KyrStreamLink& link) {
    // The field order here, in Save and in the sum of DiskUsed describes one layout; a change to
    // one needs the same change in the others.
    KyrObject::Load(stream, link);
    for (bool& allow : allow_trn) allow = stream.ReadByte() != 0;
    min_trn = stream.ReadVector3();
    max_trn = stream.ReadVector3();
    damp_trn = stream.ReadVector3();
    for (bool& allow : allow_rot) allow = stream.ReadByte() != 0;
    min_rot = stream.ReadVector3();
    max_rot = stream.ReadVector3();
    damp_rot = stream.ReadVector3();
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrIKJoint::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Link(stream, link);
    stream.LinkWeakPointer(link, object_);
}

bool KyrIKJoint::Register(KyrStream& stream) {
    if (!KyrObject::Register(stream)) return false;
    if (object_) object_->Register(stream);
    return true;
}

void KyrIKJoint::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    for (bool allow : allow_trn) stream.WriteByte(allow ? 1 : 0);
    stream.WriteVector3(min_trn);
    stream.WriteVector3(max_trn);
    stream.WriteVector3(damp_trn);
    for (bool allow : allow_rot) stream.WriteByte(allow ? 1 : 0);
    stream.WriteVector3(min_rot);
    stream.WriteVector3(max_rot);
    stream.WriteVector3(damp_rot);
    stream.WriteLink(object_);
}

std::unique_ptr<KyrStringTree> KyrIKJoint::BuildJointTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrIKJoint&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrIKJointType, object));
    tree->Append(TreeLine("allow trn =", FormatFlags(self.allow_trn)));
    tree->Append(TreeLine("min trn =", FormatVector(self.min_trn)));
    tree->Append(TreeLine("max trn =", FormatVector(self.max_trn)));
    tree->Append(TreeLine("damp trn =", FormatVector(self.damp_trn)));
    tree->Append(TreeLine("allow rot =", FormatFlags(self.allow_rot)));
    tree->Append(TreeLine("min rot =", FormatVector(self.min_rot)));
    tree->Append(TreeLine("max rot =", FormatVector(self.max_rot)));
    tree->Append(TreeLine("damp rot =", FormatVector(self.damp_rot)));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrIKJoint::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildJointTree, kKyrIKJointType);
}

int32_t KyrIKJoint::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrIKJoint) - sizeof(KyrObject));
}

// Two sets of three flags and eight vectors, and the link.
int32_t KyrIKJoint::DiskUsed() const { return KyrObject::DiskUsed() + 6 + 6 * 12 + 4; }

// ---- Solving ----

void KyrIKJoint::RefreshWorld(bool with_scale) {
    // The spatial must exist, and its parent's world triple must be current already, which is why
    // a chain is refreshed root first.
    KyrSpatial& spatial = *object_;
    const KyrTransformLayer& local = spatial.Local();
    const KyrMatrix3 local_rotate = KyrMatrix3::Rotation(local.rotate);
    const float local_scale = std::max({local.scale.x, local.scale.y, local.scale.z});
    // Starting from the present triple keeps the old world scale when with_scale is false.
    Triple world = WorldTriple(spatial);
    if (const KyrSpatial* parent = spatial.GetParent()) {
        const Triple above = WorldTriple(*parent);
        if (with_scale) world.scale = above.scale * local_scale;
        world.rotate = above.rotate * local_rotate;
        // The local offset is turned and scaled by the parent before it is added: a parent at (5,
        // 0, 0) with scale 2 and no rotation puts a local (1, 0, 0) at (7, 0, 0).
        world.translate = above.translate + above.scale * (above.rotate * local.translate);
    } else {
        if (with_scale) world.scale = local_scale;
        world.rotate = local_rotate;
        world.translate = local.translate;
    }
    spatial.SetWorldTriple(world.rotate, world.translate, world.scale);
}

KyrVector3f KyrIKJoint::GetAxis(int k) const {
    const KyrSpatial* parent = object_ ? object_->GetParent() : nullptr;
    return parent ? WorldTriple(*parent).rotate.Column(k) : kUnitAxes[k];
}

bool KyrIKJoint::StepTranslation(int k, const Goals& goals, float& error) {
    const KyrVector3f u = GetAxis(k);
    float weighted = 0.0f;
    float weight_sum = 0.0f;
    for (const auto& goal : goals) {
        // Only the part of the gap that lies along the axis counts, since a move along u cannot
        // close the rest.
        weighted += goal->weight * (goal->GetTargetPosition() - goal->GetEffectorPosition()).Dot(u);
        weight_sum += goal->weight;
    }
    if (std::fabs(weight_sum) <= kZeroTolerance) return false;
    // The weighted mean of the gaps minimises the weighted sum of squared distances along u. Gaps
    // of 4 and 0 with weights 1 and 3 give 4 / 4 = 1.
    float step = weighted / weight_sum;
    if (Component(damp_trn, k) < 1.0f) step *= Component(damp_trn, k);
    float& value = Component(object_->Local().translate, k);
    // Clamping comes after damping and shortens step in place, so the error below is predicted for
    // the move that the limits really permit.
    const float new_value = ClampStep(value, step, Component(min_trn, k), Component(max_trn, k));

    // Predicts the error as if each effector moved rigidly with the joint, without touching a
    // spatial, so a rejected step needs no undoing. The weights shape the step, but this sum
    // leaves them out.
    float new_error = 0.0f;
    for (const auto& goal : goals)
        new_error += (goal->GetTargetPosition() - (goal->GetEffectorPosition() + step * u)).SquaredLength();
    // Written as a negated comparison so that an error that is not a number also rejects the step.
    if (!(new_error < error)) return false;
    value = new_value;
    error = new_error;
    return true;
}

bool KyrIKJoint::StepRotation(int k, const Goals& goals, float& error) {
    const KyrVector3f u = GetAxis(k);
    const KyrVector3f joint = WorldTriple(*object_).translate;
    float x = 0.0f;
    float y = 0.0f;
    for (const auto& goal : goals) {
        // Both vectors start at the joint, because the turn leaves that point where it is.
        const KyrVector3f d = goal->GetEffectorPosition() - joint;
        const KyrVector3f v = goal->GetTargetPosition() - joint;
        const KyrVector3f u_cross_d = u.Cross(d);
        // By Rodrigues' formula the weighted sum of v · (turned d) is a constant plus x *
        // cos(angle) + y * sin(angle). It is largest, and the weighted squared distance smallest,
        // at atan2(y, x). With u = (0, 0, 1), d = (1, 0, 0) and v = (0, 1, 0), x is 0 and y is 1,
        // a quarter turn.
        x -= goal->weight * v.Dot(u.Cross(u_cross_d));
        y += goal->weight * v.Dot(u_cross_d);
    }
    // Both sums vanish when, for example, every effector lies on the axis; no angle is then better
    // than another.
    if (x * x + y * y <= kZeroTolerance) return false;
    float angle = std::atan2(y, x);
    if (Component(damp_rot, k) < 1.0f) angle *= Component(damp_rot, k);
    KyrVector3f euler = EulerZYX(KyrMatrix3::Rotation(object_->Local().rotate));
    const float new_angle = ClampStep(Component(euler, k), angle, Component(min_rot, k), Component(max_rot, k));

    const KyrMatrix3 turn = AxisAngleRotation(u, angle);
    float new_error = 0.0f;
    for (const auto& goal : goals) {
        const KyrVector3f moved = joint + turn * (goal->GetEffectorPosition() - joint);
        new_error += (goal->GetTargetPosition() - moved).SquaredLength();
    }
    if (!(new_error < error)) return false;
    Component(euler, k) = new_angle;
    // The angles change by one component and go back through a matrix to the quaternion that the
    // local transform stores.
    object_->Local().rotate = QuaternionFromRotation(FromEulerZYX(euler));
    error = new_error;
    return true;
}

}  // namespace vistrada
