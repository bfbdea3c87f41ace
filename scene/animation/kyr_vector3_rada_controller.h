// KyrVector3RadaController: a track that drives a field of three floats (a
// node's translation or scale, a direction).
#pragma once

#include "scene/animation/kyr_value_rada_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrVector3RadaController);

class KyrVector3RadaController : public KyrValueRadaController {
public:
    KyrVector3RadaController();

    static const KyrTypeRecord& ClassType() { return kKyrVector3RadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrVector3RadaControllerType; }
    // After the track's fields: the raw keys.
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;

protected:
    void Describe(HostTrackParameter& description) const override;
    bool ReadProperty(float* values) const override;
    void WriteProperty(const float* values) override;
};

}  // namespace vistrada
