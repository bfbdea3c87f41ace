// KyrIVector3RadaController: a vector field (a node's translation) whose x,
// y and z each follow a float sub-track of their own.
#pragma once

#include "scene/animation/kyr_composite_rada_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrIVector3RadaController);

class KyrIVector3RadaController : public KyrCompositeRadaController {
public:
    KyrIVector3RadaController() = default;

    static const KyrTypeRecord& ClassType() { return kKyrIVector3RadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrIVector3RadaControllerType; }
    // After the track's fields: x, y, z.
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    int32_t DiskUsed() const override { return KyrCompositeRadaController::DiskUsed() + 12; }

    // ---- KyrController operations ----
    // The sub-tracks, then x, y, z into the property; false.
    bool Update(float time) override;
};

}  // namespace vistrada
