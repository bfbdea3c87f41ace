// The base of the module effects that draw into an axis-aligned rectangle
// of the layout: gizmo "Transform" (id 0) with "Position" (the rectangle's
// centre) and "Size", and gizmo "Attributes" (id 1) with the class's own
// parameters. Stored like the maker's effects: chunk 0x1000 the effect's base
// data, 0x2000 "Transform", 0x3000 "Attributes", each version 1.
#pragma once

#include "player/effect.h"

namespace vistrada {

class DeviceContext;
class Viewport;

namespace modules {

class RectEffect : public Effect {
public:
    RectEffect(Vector2 default_position, Vector2 default_size);
    ~RectEffect() override;

    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    int get_gizmo_count() override { return 2; }
    Gizmo* get_gizmo(int index) override;
    // 1 (position) → "Position", 3 (scale) → "Size".
    Parameter* get_default_param(int kind) override;
    bool hit_test(Vector2 point) override;
    Box2 get_bbox() override { return box_; }
    Matrix2D get_transform() override { return transform_; }

protected:
    // Copies the base data and both gizmos of an effect of the same class.
    void copy_rect(RectEffect& other);
    // Evaluates "Position" and "Size" at t into the rectangle (the size's
    // sign does not matter); false when the rectangle has no area.
    bool update_box(int32_t time);
    // The viewport of the first device driver with the layout mapped 1:1
    // onto GL coordinates over the rectangle and the scissor clipped to it
    // and to the document; null without a device or viewport.
    Viewport* project_onto_box(DeviceContext* devices);
    Gizmo& attributes() { return *attributes_; }
    const Box2& box() const { return box_; }

private:
    Gizmo* transform_gizmo_;
    Gizmo* attributes_;
    Box2 box_;
    Matrix2D transform_;
};

}  // namespace modules
}  // namespace vistrada
