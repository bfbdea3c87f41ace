// KyrWireframeState: whether polygons are drawn as their outlines.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrWireframeState);

class KyrWireframeState : public KyrRenderState {
public:
    KyrWireframeState();

    static const KyrTypeRecord& ClassType() { return kKyrWireframeStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrWireframeStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return WIREFRAME; }

    bool enabled = false;
};

}  // namespace vistrada
