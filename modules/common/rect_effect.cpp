/*
 * Keeps a rectangle's two gizmos and turns their animated centre and size into the box that hit
 * testing, the bounding box and the projection read. update_box() has to run first in a frame,
 * because project_onto_box() and hit_test() use the box it stored and evaluate no parameters
 * themselves. Copying, saving and loading go through the base class with a gizmo count of 2, which
 * matches the indices get_gizmo() answers.
 */
#include "modules/common/rect_effect.h"

#include <algorithm>
#include <cmath>

#include "player/device_driver.h"
#include "player/float_parameters.h"
#include "player/frame.h"
#include "player/gizmo.h"

namespace vistrada::modules {

namespace {

// The casts here are unchecked: they rely on the constructor giving "Position" 0 and "Size" 1,
// both as Vector2Parameter.
Vector2Parameter& position_of(Gizmo& transform) { return static_cast<Vector2Parameter&>(*transform.get_parameter(0)); }
Vector2Parameter& size_of(Gizmo& transform) { return static_cast<Vector2Parameter&>(*transform.get_parameter(1)); }

}  // namespace

RectEffect::RectEffect(Vector2 default_position, Vector2 default_size)
    : transform_gizmo_(new Gizmo(this, "Transform", 0)), attributes_(new Gizmo(this, "Attributes", 1)) {
    transform_gizmo_->add_parameter(new Vector2Parameter(transform_gizmo_, 0, "Position", 0x81,
                                                         {default_position.x, default_position.y}, {0, 0}, {0, 0},
                                                         0.1f));
    transform_gizmo_->add_parameter(new Vector2Parameter(transform_gizmo_, 1, "Size", 0x21,
                                                         {default_size.x, default_size.y}, {0, 0}, {0, 0}, 1.0f));
}

RectEffect::~RectEffect() {
    release_object(transform_gizmo_);
    release_object(attributes_);
}

void RectEffect::copy_rect(RectEffect& other) { copy_base_and_gizmos(&other, 2); }

uint32_t RectEffect::save(ChunkWriter* writer) { return save_base_and_gizmos(writer, 2); }

uint32_t RectEffect::load(ChunkReader* reader) { return load_base_and_gizmos(reader, 2); }

Gizmo* RectEffect::get_gizmo(int index) {
    switch (index) {
    case 0: return transform_gizmo_;
    case 1: return attributes_;
    default: return nullptr;
    }
}

Parameter* RectEffect::get_default_param(int kind) {
    if (kind == kDefaultParamPosition) return &position_of(*transform_gizmo_);
    if (kind == kDefaultParamScale) return &size_of(*transform_gizmo_);
    return nullptr;
}

bool RectEffect::hit_test(Vector2 point) {
    // Half-open on both axes: a point on the min edge hits and one on the max edge does not, so of
    // two rectangles sharing an edge only one claims a point on it.
    return box_.min.x <= point.x && point.x < box_.max.x && box_.min.y <= point.y && point.y < box_.max.y;
}

bool RectEffect::update_box(int32_t time) {
    const auto position = position_of(*transform_gizmo_).value_at(time);
    const auto size = size_of(*transform_gizmo_).value_at(time);
    // A negative size gives the same box as a positive one: position 320 with size -640 gives hw
    // 320 and a box from 0 to 640.
    const float hw = std::fabs(size[0]) * 0.5f;
    const float hh = std::fabs(size[1]) * 0.5f;
    transform_ = Matrix2D::translation(position[0], position[1]);
    box_ = {{position[0] - hw, position[1] - hh}, {position[0] + hw, position[1] + hh}};
    return hw > 0.0f && hh > 0.0f && std::isfinite(hw) && std::isfinite(hh) && std::isfinite(position[0]) &&
           std::isfinite(position[1]);
}

Viewport* RectEffect::project_onto_box(DeviceContext* devices) {
    DeviceDriver* device = first_device_driver(devices);
    auto* viewport = device ? static_cast<Viewport*>(device->query_interface(super_class::kViewport)) : nullptr;
    if (!viewport) return nullptr;
    viewport->set_ortho(box_, box_.min.x, box_.max.x, box_.max.y, box_.min.y, -1, 1);
    return viewport;
}

}  // namespace vistrada::modules
