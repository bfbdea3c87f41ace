// "VLM Simple Image": one textured, tinted quad. The image's pixel size in
// layout units, placed by position, pivot, rotation and scale; drawn with the
// image importer's texture (or untextured without an image) in the fill
// colour. The default effect of both image importers.
#pragma once

#include <array>

#include "player/effect.h"

namespace vistrada {

class Gizmo;
class ImageAttributesGizmo;

class SimpleImageEffectC : public Effect {
public:
    // Parameter ids of the "Transform" group.
    static constexpr uint32_t kPosition = 0;
    static constexpr uint32_t kPivot = 1;
    static constexpr uint32_t kRotation = 2;
    static constexpr uint32_t kScale = 3;

    SimpleImageEffectC();
    ~SimpleImageEffectC() override;

    PluginObject* create() override { return new SimpleImageEffectC(); }
    DataObject* create_child(DataObject*) override { return new SimpleImageEffectC(); }
    void copy(DataObject* other) override;
    // 0x1000 the effect's base data, 0x2000 "Transform", 0x3000 "Attributes"
    // (version 1 each), read in any order.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    int get_gizmo_count() override { return 2; }
    Gizmo* get_gizmo(int index) override;
    ClassId get_class_id() override { return class_ids::kSimpleImage; }
    const char* get_class_name() override { return "VLM Simple Image"; }
    // Puts the handle into "Image Source".
    void set_default_file(int32_t time, FileHandle* handle) override;
    Parameter* get_default_param(int kind) override;
    bool hit_test(Vector2 point) override;
    void do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) override;
    Box2 get_bbox() override { return bbox_; }
    Matrix2D get_transform() override { return transform_; }

    // Not in the slot table: what the last frame drew.
    const Vector2 (&corners() const)[4] { return corners_; }
    const std::array<float, 4>& fill_color() const { return fill_color_; }
    int32_t selection() const { return selection_; }
    int32_t filter_mode() const { return filter_mode_; }

    static PluginClass::ClassDescC* descriptor();

private:
    Gizmo* transform_gizmo_;
    ImageAttributesGizmo* attributes_gizmo_;
    Matrix2D transform_;
    Box2 bbox_;
    Vector2 corners_[4];
    std::array<float, 4> fill_color_{0, 0, 0, 1};
    int32_t selection_ = -1;
    int32_t filter_mode_ = 1;
};

}  // namespace vistrada
