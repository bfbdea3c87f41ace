// KyrShadeState: flat or smooth shading.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrShadeState);

class KyrShadeState : public KyrRenderState {
public:
    enum Mode : int32_t { FLAT, SMOOTH };

    KyrShadeState();

    static const KyrTypeRecord& ClassType() { return kKyrShadeStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrShadeStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return SHADE; }

    int32_t mode = SMOOTH;
};

}  // namespace vistrada
