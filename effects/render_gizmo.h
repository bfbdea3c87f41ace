// "Render": the extended image effect's group of fixed-function GL state
// (lighting, shading, blending, masks, depth, stencil and alpha tests, logic
// operation, polygon offset, smoothing, lines and points, culling,
// normalisation) and three buffer clears, all animatable. Most switches
// have the value -1 "N/A", which leaves that piece of state as the previous
// drawing left it.
#pragma once

#include <cstdint>

#include "player/gizmo.h"

namespace vistrada {

// The group's parameters evaluated at a frame: switches as bytes (-1 N/A),
// enumerations as GL constants (-1 N/A), masks as GL_TRUE / GL_FALSE (-1
// N/A). apply_state and clear_buffers read only these.
struct RenderStateFields {
    int8_t lighting, flat_model, blending, scissor_test, depth_test, stencil_test, alpha_test, logic_op;
    int8_t polygon_smooth, offset_fill, offset_line, offset_point, line_smooth, line_stipple, point_smooth;
    int8_t cull_face, normalize;
    int8_t clear_color, clear_depth, clear_stencil;
    int32_t src_blend, dst_blend, depth_function, stencil_function, alpha_function;
    int32_t stencil_fail, stencil_depth_fail, stencil_depth_pass, logic_mode, culling;
    int32_t red_mask, green_mask, blue_mask, alpha_mask, depth_mask;
    float ambient[4], clear_colour[4];
    float depth_value, alpha_coef, offset_factor, offset_units, line_width, point_size;
    int32_t stencil_value, stencil_ref, stencil_mask, stipple_factor;
    uint16_t stipple_pattern;
};

class RenderGizmoC : public Gizmo {
public:
    explicit RenderGizmoC(Effect* effect = nullptr, uint32_t id = 0);

    PluginObject* create() override { return new RenderGizmoC(); }
    DataObject* create_child(DataObject* parent) override;
    // Chunk 0x1000 version 2 (name, flags), then each parameter's own
    // storage in a chunk of the parameter's chunk id, version 2, in the
    // group's fixed order. Loading takes any order, version 2 only.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // Not in the slot table.
    void evaluate(int32_t time);
    // Clears the buffers whose clear is on (glClear also with an empty mask),
    // under the scissor and write masks in force.
    void clear_buffers();
    // Sets the GL state; "N/A" makes no call.
    void apply_state();
    const RenderStateFields& fields() const { return fields_; }

    // The chunk id that stores a parameter, 0 for none.
    static uint32_t chunk_of(uint32_t parameter_id);

private:
    RenderStateFields fields_{};
};

}  // namespace vistrada
