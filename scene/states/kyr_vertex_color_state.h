// KyrVertexColorState: whether vertex colours drive a material colour, which
// one, and on which faces.
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrVertexColorState);

class KyrVertexColorState : public KyrRenderState {
public:
    enum Mode : int32_t { EMISSION, AMBIENT, DIFFUSE, SPECULAR, AMBIENT_AND_DIFFUSE };
    enum Face : int32_t { FRONT, BACK, FRONT_AND_BACK };

    KyrVertexColorState();

    static const KyrTypeRecord& ClassType() { return kKyrVertexColorStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrVertexColorStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return VERTEXCOLOR; }

    bool enabled = false;
    int32_t mode = AMBIENT_AND_DIFFUSE;
    int32_t face = FRONT_AND_BACK;
};

}  // namespace vistrada
