// KyrIKJoint: one spatial of an IK chain and the freedom the solver has with
// it: which local translation components and which local Euler angles
// (Z-Y-X) may change, within which limits, and how much of each computed
// step is taken (damping below 1 shortens it).
//
// While solving, the joint keeps its spatial's classic world triple up to
// date itself (RefreshWorld), so that the chain sees each accepted step at
// once without a full world update.
//
// The spatial is not held: it lives in the tree, often the very spatial that
// holds the controller, and must outlive the joint's use of it.
#pragma once

#include <array>
#include <vector>

#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"

namespace vistrada {

class KyrIKGoal;
class KyrSpatial;

KYR_DECLARE_TYPE(KyrIKJoint);

class KyrIKJoint : public KyrObject {
public:
    using Goals = std::vector<KyrRef<KyrIKGoal>>;

    explicit KyrIKJoint(KyrSpatial* object = nullptr);
    ~KyrIKJoint() override;

    static const KyrTypeRecord& ClassType() { return kKyrIKJointType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrIKJointType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // The spatial's world rotate and translate from its parent's triple and
    // its local transform; with `with_scale` also its world scale (the
    // parent's times the largest local scale component).
    void RefreshWorld(bool with_scale);
    // One step along (about) axis k of the parent's world rotation towards
    // the goals; true when taken, with `error` (the summed squared goal
    // distances) lowered to the new one.
    bool StepTranslation(int k, const Goals& goals, float& error);
    bool StepRotation(int k, const Goals& goals, float& error);
    // Column k of the parent's world rotate, or the unit axis k without a
    // parent.
    KyrVector3f GetAxis(int k) const;

    KyrSpatial* GetObject() const;

    std::array<bool, 3> allow_trn{};
    KyrVector3f min_trn{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    KyrVector3f max_trn{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    KyrVector3f damp_trn{1, 1, 1};
    std::array<bool, 3> allow_rot{};
    KyrVector3f min_rot;
    KyrVector3f max_rot;
    KyrVector3f damp_rot{1, 1, 1};

    static std::unique_ptr<KyrStringTree> BuildJointTree(const KyrObject& object);

private:
    KyrSpatial* object_ = nullptr;
};

}  // namespace vistrada
