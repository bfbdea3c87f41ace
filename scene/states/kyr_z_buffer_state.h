// KyrZBufferState: the depth test with its compare function, and whether
// depth values are written.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrZBufferState);

class KyrZBufferState : public KyrRenderState {
public:
    enum Compare : int32_t { NEVER, LESS, EQUAL, LEQUAL, GREATER, NOTEQUAL, GEQUAL, ALWAYS };

    KyrZBufferState();

    static const KyrTypeRecord& ClassType() { return kKyrZBufferStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrZBufferStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return ZBUFFER; }

    bool enabled = false;
    bool write = false;
    int32_t compare_func = ALWAYS;
};

}  // namespace vistrada
