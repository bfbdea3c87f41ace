// KyrAlphaState: the alpha test. With the test on, a fragment is drawn only
// when its alpha compares with the reference value by the test function.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrAlphaState);

class KyrAlphaState : public KyrRenderState {
public:
    enum Compare : int32_t { NEVER, LESS, EQUAL, LEQUAL, GREATER, NOTEQUAL, GEQUAL, ALWAYS };

    KyrAlphaState();

    static const KyrTypeRecord& ClassType() { return kKyrAlphaStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrAlphaStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return ALPHA; }

    bool test = false;
    int32_t test_func = ALWAYS;
    float test_ref = 0.0f;
};

}  // namespace vistrada
