// KyrIKGoal: one aim of an IK chain: the effector spatial's world position
// should reach the target spatial's, with a weight among the chain's goals.
// Positions are the spatials' classic world translations, which the joints
// of the chain keep up to date while they solve. The spatials are not held:
// they live in the tree and must outlive the goal's use of them.
#pragma once

#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"

namespace vistrada {

class KyrSpatial;

KYR_DECLARE_TYPE(KyrIKGoal);

class KyrIKGoal : public KyrObject {
public:
    KyrIKGoal();
    KyrIKGoal(KyrSpatial* target, KyrSpatial* effector, float weight = 1.0f);
    ~KyrIKGoal() override;

    static const KyrTypeRecord& ClassType() { return kKyrIKGoalType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrIKGoalType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // Only meaningful while both spatials exist (HasSpatials).
    KyrVector3f GetTargetPosition() const;
    KyrVector3f GetEffectorPosition() const;
    float GetSquaredDistance() const { return (GetTargetPosition() - GetEffectorPosition()).SquaredLength(); }
    bool HasSpatials() const;

    KyrSpatial* GetTarget() const;
    KyrSpatial* GetEffector() const;
    float weight = 1.0f;

    static std::unique_ptr<KyrStringTree> BuildGoalTree(const KyrObject& object);

private:
    KyrSpatial* target_ = nullptr;
    KyrSpatial* effector_ = nullptr;
};

}  // namespace vistrada
