// KyrAmbientLight: light without a place or a direction; it only adds its
// ambient colour to the scene.
#pragma once

#include "scene/lights/kyr_light.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrAmbientLight);

class KyrAmbientLight : public KyrLight {
public:
    KyrAmbientLight() = default;

    static const KyrTypeRecord& ClassType() { return kKyrAmbientLightType; }

    const KyrTypeRecord& GetType() const override { return kKyrAmbientLightType; }
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;

    int32_t GetLightType() const override { return AMBIENT; }
    void SetTarget(const KyrMatrix4& target_world) override;
    void UpdateDirection() override {}
    // An ambient light adds no term per vertex.
    void LightVertices(const KyrLitVertices&) override {}
    void LightVerticesAt(const KyrLitVertices&) override {}
    void SetWorldTransform(const KyrMatrix4&) override {}

    static std::unique_ptr<KyrStringTree> BuildAmbientLightTree(const KyrObject& object);
};

}  // namespace vistrada
