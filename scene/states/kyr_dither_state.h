// KyrDitherState: whether colours are dithered.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrDitherState);

class KyrDitherState : public KyrRenderState {
public:
    KyrDitherState();

    static const KyrTypeRecord& ClassType() { return kKyrDitherStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrDitherStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return DITHER; }

    bool enabled = false;
};

}  // namespace vistrada
