// KyrMaterialState: the material colours lighting works with, its
// shininess and its alpha.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrMaterialState);

class KyrMaterialState : public KyrRenderState {
public:
    KyrMaterialState();

    static const KyrTypeRecord& ClassType() { return kKyrMaterialStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrMaterialStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return MATERIAL; }

    KyrColorRGB emissive;
    KyrColorRGB ambient{0.2f, 0.2f, 0.2f};
    KyrColorRGB diffuse{0.8f, 0.8f, 0.8f};
    KyrColorRGB specular;
    float shininess = 1.0f;
    float alpha = 1.0f;
};

}  // namespace vistrada
