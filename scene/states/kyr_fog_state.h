// KyrFogState: fog between a start and an end distance (linear) or by
// density (exponential), computed per vertex or per pixel.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrFogState);

class KyrFogState : public KyrRenderState {
public:
    enum DensityFunction : int32_t { LINEAR, EXP, EXPSQR };
    enum ApplyFunction : int32_t { VERTEX, PIXEL };

    KyrFogState();

    static const KyrTypeRecord& ClassType() { return kKyrFogStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrFogStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return FOG; }

    bool enabled = false;
    float start = 0.0f;
    float end = 1.0f;
    float density = 1.0f;
    KyrColorRGB color;
    int32_t density_func = LINEAR;
    int32_t apply_func = VERTEX;
};

}  // namespace vistrada
