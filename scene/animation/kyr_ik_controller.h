// KyrIKController: moves a chain of joints so that effectors approach their
// targets, by cyclic coordinate descent: each solver pass visits the joints
// (end first or root first) and tries a step along or about each allowed
// axis, keeping a step only when it lowers the summed squared distances of
// the goals.
//
// The joints are kept root first; a joint's descendants come after it. A
// chain with a missing joint, goal or spatial, or with a joint whose spatial
// is not in the tree of the controlled spatial, stays as it is.
#pragma once

#include <vector>

#include "scene/animation/kyr_controller.h"

namespace vistrada {

class KyrIKGoal;
class KyrIKJoint;

KYR_DECLARE_TYPE(KyrIKController);

class KyrIKController : public KyrController {
public:
    enum Order : int32_t { END_TO_ROOT = 0, ROOT_TO_END = 1 };
    // Solver passes of one update at most, whatever a scene asks for: a
    // pass that takes no step ends the solve anyway, and a hostile count
    // must not stall the frame.
    static constexpr int32_t kMaxIterations = 1024;

    KyrIKController();
    KyrIKController(std::vector<KyrIKJoint*> joints, std::vector<KyrIKGoal*> goals, int32_t iterations,
                    int32_t order);
    ~KyrIKController() override;

    static const KyrTypeRecord& ClassType() { return kKyrIKControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrIKControllerType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrController operations ----
    // Refreshes the joints' world data, then solves; always false.
    bool Update(float time) override;

    int32_t GetJointQuantity() const { return static_cast<int32_t>(joints_.size()); }
    int32_t GetGoalQuantity() const { return static_cast<int32_t>(goals_.size()); }
    KyrIKJoint* GetJoint(int32_t index) const;
    KyrIKGoal* GetGoal(int32_t index) const;
    int32_t iterations = 0;
    int32_t order = END_TO_ROOT;

    static std::unique_ptr<KyrStringTree> BuildIKTree(const KyrObject& object);

private:
    // Whether every joint and goal and their spatials are there, the joints
    // in the controlled spatial's tree.
    bool IsChainUsable() const;
    float GoalError() const;
    // Tries the allowed steps of joint j; true when one was taken.
    bool StepJoint(size_t j, float& error);
    // World rotate and translate of joint j and the joints after it.
    void RefreshFrom(size_t j);

    std::vector<KyrRef<KyrIKJoint>> joints_;
    std::vector<KyrRef<KyrIKGoal>> goals_;
};

}  // namespace vistrada
