// KyrDirectionalLight: parallel light along its direction. A FREE light
// shines along -z of its world transform; a TARGET one towards its target,
// turned by the base rotation of its view axis and view flip. It keeps the
// location of its world transform for aiming, but neither streams nor shows
// it.
#pragma once

#include "scene/lights/kyr_light.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrDirectionalLight);

class KyrDirectionalLight : public KyrLight {
public:
    KyrDirectionalLight();

    static const KyrTypeRecord& ClassType() { return kKyrDirectionalLightType; }
    // The directional light's own fields (after the light's) in stream order.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrDirectionalLightType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    int32_t GetLightType() const override { return DIRECTIONAL; }
    void SetTarget(const KyrMatrix4& target_world) override;
    void UpdateDirection() override;
    // A diffuse term: for a normal n facing the light (d = n · L < 0, L the
    // direction in the vertices' space), −d × intensity × diffuse.
    void LightVertices(const KyrLitVertices& vertices) override;
    // The same term; the positions do not matter to parallel light.
    void LightVerticesAt(const KyrLitVertices& vertices) override;
    void SetWorldTransform(const KyrMatrix4& world) override;

    static std::unique_ptr<KyrStringTree> BuildDirectionalLightTree(const KyrObject& object);

    KyrVector3f location;  // not streamed
    KyrVector3f direction{0.0f, 0.0f, 1.0f};
    uint8_t view_axis = 2;
    bool view_flip = false;
    bool inherit_target_up = false;
    float roll = 0.0f;  // degrees; not streamed

private:
    KyrVector3f up_hint_{0.0f, 0.0f, 1.0f};

    friend struct KyrLightAiming;
};

}  // namespace vistrada
