// KyrCgFXState: the effect-file state (type 13). It ties the geometry below
// it to an effect file of the hosting framework, named by the state's name;
// its record is the KyrObject record alone. Binding the effect and its
// parameters and driving the drawing passes come with the shaders.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrCgFXState);

class KyrCgFXState : public KyrRenderState {
public:
    KyrCgFXState() = default;

    static const KyrTypeRecord& ClassType() { return kKyrCgFXStateType; }

    const KyrTypeRecord& GetType() const override { return kKyrCgFXStateType; }
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t GetStateType() const override { return CGFX; }

    static std::unique_ptr<KyrStringTree> BuildCgFXStateTree(const KyrObject& object);
};

}  // namespace vistrada
