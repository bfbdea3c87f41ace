// KyrVector2RadaController: a track that drives a field of two floats (x, y).
#pragma once

#include "scene/animation/kyr_value_rada_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrVector2RadaController);

class KyrVector2RadaController : public KyrValueRadaController {
public:
    KyrVector2RadaController();

    static const KyrTypeRecord& ClassType() { return kKyrVector2RadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrVector2RadaControllerType; }
    // After the track's fields: the raw keys.
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;

protected:
    void Describe(HostTrackParameter& description) const override;
    bool ReadProperty(float* values) const override;
    void WriteProperty(const float* values) override;
};

}  // namespace vistrada
