// KyrPointController: moves a point set (KyrPolypoint) as a whole and each
// of its active points on its own (position along an axis, normal turned
// about an axis). Attaching it to a point set sizes its per-point arrays for
// the set's vertices, every field at its default.
#pragma once

#include "scene/animation/kyr_controller.h"
#include "scene/animation/kyr_point_motion.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrPointController);

class KyrPointController : public KyrController {
public:
    KyrPointController() = default;

    static const KyrTypeRecord& ClassType() { return kKyrPointControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrPointControllerType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrController operations ----
    void SetObject(KyrObject* object) override;
    // System motion, then the motion of the active points; always false. A
    // controlled object that is not a point set stays as it is.
    bool Update(float time) override;

    KyrPointMotion& Motion() { return motion_; }
    const KyrPointMotion& Motion() const { return motion_; }

private:
    KyrPointMotion motion_;
};

}  // namespace vistrada
