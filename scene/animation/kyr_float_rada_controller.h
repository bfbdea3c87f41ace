// KyrFloatRadaController: a track that drives one float field (a light's
// intensity, a fog start, a camera's field of view). Unit 1 is an angle:
// keys and parameter in degrees, the field in radians.
#pragma once

#include "scene/animation/kyr_value_rada_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrFloatRadaController);

class KyrFloatRadaController : public KyrValueRadaController {
public:
    enum Unit : int32_t { kPlainUnit = 0, kAngleUnit = 1, kAlternativeUnit = 2 };

    KyrFloatRadaController();

    static const KyrTypeRecord& ClassType() { return kKyrFloatRadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrFloatRadaControllerType; }
    // After the track's fields: unit, then the raw keys.
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    int32_t DiskUsed() const override;

    int32_t GetUnit() const { return unit_; }
    void SetUnit(int32_t unit) { unit_ = unit; }

protected:
    void Describe(HostTrackParameter& description) const override;
    bool ReadProperty(float* values) const override;
    void WriteProperty(const float* values) override;
    bool IsAngle() const override { return unit_ == kAngleUnit; }

private:
    int32_t unit_ = kPlainUnit;
};

}  // namespace vistrada
