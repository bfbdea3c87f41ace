// KyrPointLight: light from a location in all directions; the light node
// gives it its location.
#pragma once

#include "scene/lights/kyr_light.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrPointLight);

class KyrPointLight : public KyrLight {
public:
    KyrPointLight();

    static const KyrTypeRecord& ClassType() { return kKyrPointLightType; }
    // The point light's own fields (after the light's) in stream order.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrPointLightType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    int32_t GetLightType() const override { return POINT; }
    void SetTarget(const KyrMatrix4& target_world) override;
    void UpdateDirection() override {}
    // Without positions there is nothing to light.
    void LightVertices(const KyrLitVertices&) override {}
    // A specular term: the squared cosine between the reflected light
    // direction and the direction to the eye, times intensity and specular.
    void LightVerticesAt(const KyrLitVertices& vertices) override;
    // The location becomes the matrix's translation.
    void SetWorldTransform(const KyrMatrix4& world) override;

    static std::unique_ptr<KyrStringTree> BuildPointLightTree(const KyrObject& object);

    KyrVector3f location;
};

}  // namespace vistrada
