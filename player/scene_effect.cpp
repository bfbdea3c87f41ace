/*
 * Draws a nested composition inside the rectangle given by a position and a scale. Each do_frame
 * reads the parameters at the frame's time, stores the transform, corners and bounding box, then
 * remaps the viewport and layout so that the nested composition's own coordinates fall on that box
 * while its layers draw. hit_test, get_bbox and get_transform answer from what the last do_frame
 * stored, so a parameter change shows in them only after the next frame.
 */
#include "player/scene_effect.h"

#include <algorithm>
#include <cmath>

#include "player/composition.h"
#include "player/device_driver.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/frame.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/scene_import.h"

namespace vistrada {

namespace {

// These casts are unchecked, so the indexes and types must match the add_parameter calls in the
// constructor; reordering those calls would make a cast name the wrong parameter or type.
Vector2Parameter& position_of(Gizmo& transform) { return static_cast<Vector2Parameter&>(*transform.get_parameter(0)); }
Vector2Parameter& scale_of(Gizmo& transform) { return static_cast<Vector2Parameter&>(*transform.get_parameter(1)); }
FileParameter& scene_of(Gizmo& attributes) { return static_cast<FileParameter&>(*attributes.get_parameter(0)); }
IntParameter& clear_layout_of(Gizmo& attributes) { return static_cast<IntParameter&>(*attributes.get_parameter(1)); }

// Shifts the box so that from.min becomes the origin, then scales it. With a bounding box from
// -200 to 200 and a nested width of 800, fx is 2: an outer edge at -400 maps to (-400 + 200) * 2 =
// -400 and one at 400 maps to 1200, while the bounding box itself spans 0 to 800.
Box2 map_box(const Box2& box, const Box2& from, float fx, float fy) {
    return {{(box.min.x - from.min.x) * fx, (box.min.y - from.min.y) * fy},
            {(box.max.x - from.min.x) * fx, (box.max.y - from.min.y) * fy}};
}

}  // namespace

bool point_in_quad(const Vector2 (&corners)[4], Vector2 point) {
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        const Vector2& a = corners[i];
        const Vector2& b = corners[j];
        // The half-open range counts a corner once when the outline passes through it, and leaves
        // out horizontal edges, so the division below never has a zero divisor.
        const bool spans = (a.y <= point.y && point.y < b.y) || (b.y <= point.y && point.y < a.y);
        if (spans && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

SceneEffect::SceneEffect()
    : transform_gizmo_(new Gizmo(this, "Transform", 0)), attributes_gizmo_(new Gizmo(this, "Attributes", 1)) {
    transform_gizmo_->add_parameter(
        new Vector2Parameter(transform_gizmo_, 0, "Position", 0x81, {0, 0}, {0, 0}, {0, 0}, 0.1f));
    transform_gizmo_->add_parameter(
        new Vector2Parameter(transform_gizmo_, 1, "Scale", 0x21, {1, 1}, {0, 0}, {0, 0}, 0.01f));
    attributes_gizmo_->add_parameter(
        new FileParameter(attributes_gizmo_, 0, "Scene", 8, SuperClassId{}, class_ids::kScene));
    auto* clear_layout = new IntParameter(attributes_gizmo_, 1, "Clear Layout", 2, 1, 0, 1, 1);
    clear_layout->add_label(1, "On");
    clear_layout->add_label(0, "Off");
    attributes_gizmo_->add_parameter(clear_layout);
    const Vector2 zero{};
    // With all corners equal no edge spans any y, so hit_test returns false until do_frame has
    // run.
    std::fill(std::begin(corners_), std::end(corners_), zero);
}

SceneEffect::~SceneEffect() {
    release_object(transform_gizmo_);
    release_object(attributes_gizmo_);
}

PluginClass::ClassDescC* SceneEffect::descriptor() {
    static ClassDescFor<SceneEffect> desc({kClassTypeEffect, class_ids::kSceneEffect, super_class::kEffect,
                                           "Scene Effect", "Scene Effect", "int://SceneEffect.html"});
    return &desc;
}

void SceneEffect::copy(DataObject* other) {
    if (auto* from = dynamic_cast<SceneEffect*>(other)) copy_base_and_gizmos(from, 2);
}

uint32_t SceneEffect::save(ChunkWriter* writer) { return save_base_and_gizmos(writer, 2); }

uint32_t SceneEffect::load(ChunkReader* reader) { return load_base_and_gizmos(reader, 2); }

Gizmo* SceneEffect::get_gizmo(int index) {
    switch (index) {
    case 0: return transform_gizmo_;
    case 1: return attributes_gizmo_;
    default: return nullptr;
    }
}

void SceneEffect::set_default_file(int32_t time, FileHandle* handle) { scene_of(*attributes_gizmo_).set_file(time, handle); }

Parameter* SceneEffect::get_default_param(int kind) {
    if (kind == kDefaultParamPosition) return &position_of(*transform_gizmo_);
    if (kind == kDefaultParamScale) return &scale_of(*transform_gizmo_);
    return nullptr;
}

bool SceneEffect::hit_test(Vector2 point) { return point_in_quad(corners_, point); }

void SceneEffect::do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) {
    const auto position = position_of(*transform_gizmo_).value_at(time);
    const auto scale = scale_of(*transform_gizmo_).value_at(time);
    const int32_t clear_layout = clear_layout_of(*attributes_gizmo_).get_value(time);
    FileHandle* file = nullptr;
    int32_t local_time = 0;
    scene_of(*attributes_gizmo_).get_file(time, &file, &local_time);
    auto* scene = file ? dynamic_cast<SceneImport*>(file->get_importable()) : nullptr;
    Composition* nested = scene ? scene->get_composition() : nullptr;

    // Without a scene the rectangle falls back to 50 x 50 units before scaling, so the effect
    // still has corners to hit and a bounding box.
    const float hw = nested ? float(nested->get_layout_width()) * 0.5f : 25.0f;
    const float hh = nested ? float(nested->get_layout_height()) * 0.5f : 25.0f;
    transform_ = Matrix2D::scaling(scale[0], scale[1]) * Matrix2D::translation(position[0], position[1]);
    const Vector2 local[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int k = 0; k < 4; ++k) corners_[k] = transform_.apply(local[k]);
    bbox_ = {corners_[0], corners_[0]};
    for (const Vector2& c : corners_) {
        bbox_.min = {std::min(bbox_.min.x, c.x), std::min(bbox_.min.y, c.y)};
        bbox_.max = {std::max(bbox_.max.x, c.x), std::max(bbox_.max.y, c.y)};
    }
    // The geometry above is stored before the early returns, so it is current even when nothing is
    // drawn.
    if (!nested) return;

    DeviceDriver* device = first_device_driver(devices);
    auto* viewport = device ? static_cast<Viewport*>(device->query_interface(super_class::kViewport)) : nullptr;
    if (!viewport) return;
    const float box_width = std::fabs(bbox_.max.x - bbox_.min.x);
    const float box_height = std::fabs(bbox_.max.y - bbox_.min.y);
    if (box_width == 0.0f || box_height == 0.0f) return;  // scaled to nothing

    const Box2 saved_viewport = viewport->get_viewport();
    const Box2 saved_layout = viewport->get_layout();
    const float fx = float(nested->get_layout_width()) / box_width;
    const float fy = float(nested->get_layout_height()) / box_height;
    viewport->set_viewport(map_box(saved_viewport, bbox_, fx, fy));
    viewport->set_layout(map_box(saved_layout, bbox_, fx, fy));
    // The background is drawn after the remapping, while the nested layout is in force. Without a
    // GUI interface it is skipped and the layers still draw.
    if (clear_layout == 1) {
        if (auto* gui = static_cast<GuiDrawInterface*>(device->query_interface(super_class::kGuiDraw))) {
            gui->begin_draw();
            gui->draw_layout(nested->get_background_color().data());
            gui->end_draw();
        }
    }
    draw_layers(*nested, local_time, devices, time_context);
    // Put back the outer boxes, or whatever draws next on this device would use the nested
    // coordinates.
    viewport->set_viewport(saved_viewport);
    viewport->set_layout(saved_layout);
}

}  // namespace vistrada
