// KyrCullState: face culling: which winding is the front, and which face
// is culled.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrCullState);

class KyrCullState : public KyrRenderState {
public:
    enum FrontFace : int32_t { CCW, CW };
    enum CullFace : int32_t { FRONT, BACK };

    KyrCullState();

    static const KyrTypeRecord& ClassType() { return kKyrCullStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrCullStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return CULL; }

    bool enabled = true;
    int32_t front_face = CCW;
    int32_t cull_face = BACK;
};

}  // namespace vistrada
