// KyrSpotLight: a point light whose light leaves in a cone about its
// direction (angle in degrees, exponent for the falloff). A FREE spot light
// points along -z of its world transform; a TARGET one at its target, turned
// by the base rotation of its view axis and view flip.
#pragma once

#include "scene/lights/kyr_point_light.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrSpotLight);

class KyrSpotLight : public KyrPointLight {
public:
    KyrSpotLight();

    static const KyrTypeRecord& ClassType() { return kKyrSpotLightType; }
    // The spot light's own fields (after the point light's) in stream order.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrSpotLightType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    int32_t GetLightType() const override { return SPOT; }
    void SetTarget(const KyrMatrix4& target_world) override;
    void UpdateDirection() override;
    void SetWorldTransform(const KyrMatrix4& world) override;

    static std::unique_ptr<KyrStringTree> BuildSpotLightTree(const KyrObject& object);

    KyrVector3f direction{0.0f, 0.0f, 1.0f};
    float angle = 45.0f;  // degrees
    float exponent = 0.0f;
    uint8_t view_axis = 2;
    bool view_flip = false;
    bool inherit_target_up = false;
    float roll = 0.0f;  // degrees; not streamed

private:
    KyrVector3f up_hint_{0.0f, 0.0f, 1.0f};

    friend struct KyrLightAiming;
};

}  // namespace vistrada
