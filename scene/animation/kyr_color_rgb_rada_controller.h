// KyrColorRGBRadaController: a track that drives an RGB colour field (a light's or a
// material's colour); values are clamped to [0, 1] and alpha is not written.
#pragma once

#include "scene/animation/kyr_value_rada_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrColorRGBRadaController);

class KyrColorRGBRadaController : public KyrValueRadaController {
public:
    KyrColorRGBRadaController();

    static const KyrTypeRecord& ClassType() { return kKyrColorRGBRadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrColorRGBRadaControllerType; }
    // After the track's fields: the raw keys.
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;

protected:
    void Describe(HostTrackParameter& description) const override;
    bool ReadProperty(float* values) const override;
    void WriteProperty(const float* values) override;
};

}  // namespace vistrada
