// KyrBlendingState: how a fragment is combined with the colour already in
// the target: the equation, the source and destination factors (separately
// for alpha) and the constant colour and alpha some factors use.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrBlendingState);

class KyrBlendingState : public KyrRenderState {
public:
    enum Equation : int32_t { ADD, SUBTRACT, REVERSE_SUBTRACT, MIN, MAX };
    enum Function : int32_t {
        ZERO, ONE, SRC_COLOR, ONE_MINUS_SRC_COLOR, DST_COLOR, ONE_MINUS_DST_COLOR, SRC_ALPHA, ONE_MINUS_SRC_ALPHA,
        DST_ALPHA, ONE_MINUS_DST_ALPHA, CONSTANT_COLOR, ONE_MINUS_CONSTANT_COLOR, CONSTANT_ALPHA,
        ONE_MINUS_CONSTANT_ALPHA, SRC_ALPHA_SATURATE,
    };

    KyrBlendingState();

    static const KyrTypeRecord& ClassType() { return kKyrBlendingStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrBlendingStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return BLENDING; }

    bool enabled = false;
    int32_t equation = ADD;
    int32_t src_func = ONE;
    int32_t dst_func = ZERO;
    int32_t src_alpha_func = ONE;
    int32_t dst_alpha_func = ZERO;
    KyrColorRGB color;
    float alpha = 0.0f;
};

}  // namespace vistrada
