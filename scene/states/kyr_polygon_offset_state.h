// KyrPolygonOffsetState: depth offset of filled, line and point polygons
// (offset = scale · slope + bias · unit).
#pragma once

#include "scene/states/kyr_render_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrPolygonOffsetState);

class KyrPolygonOffsetState : public KyrRenderState {
public:
    KyrPolygonOffsetState();

    static const KyrTypeRecord& ClassType() { return kKyrPolygonOffsetStateType; }
    // The fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    const KyrTypeRecord& GetType() const override { return kKyrPolygonOffsetStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    int32_t GetStateType() const override { return POLYGONOFFSET; }

    bool fill_enabled = false;
    bool line_enabled = false;
    bool point_enabled = false;
    float scale = -1.0f;
    float bias = -2.0f;
};

}  // namespace vistrada
