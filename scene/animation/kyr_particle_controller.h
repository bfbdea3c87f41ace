// KyrParticleController: moves a particle system (KyrParticles) as a whole
// (translation, rotation, growth of every size) and each active particle on
// its own (position, normal, size). Attaching it to particles sizes its
// per-particle arrays for their vertices, every field at its default.
#pragma once

#include <vector>

#include "scene/animation/kyr_controller.h"
#include "scene/animation/kyr_point_motion.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrParticleController);

class KyrParticleController : public KyrController {
public:
    KyrParticleController() = default;

    static const KyrTypeRecord& ClassType() { return kKyrParticleControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrParticleControllerType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrController operations ----
    void SetObject(KyrObject* object) override;
    // System motion and size, then the motion and size of the active
    // particles; always false. A controlled object that is not a particle
    // system stays as it is.
    bool Update(float time) override;

    KyrPointMotion& Motion() { return motion_; }
    const KyrPointMotion& Motion() const { return motion_; }
    float system_size_change = 0.0f;
    // One per point of the motion; the stream keeps the two counts equal.
    std::vector<float>& PointSizeChanges() { return point_size_changes_; }

private:
    KyrPointMotion motion_;
    std::vector<float> point_size_changes_;
};

}  // namespace vistrada
