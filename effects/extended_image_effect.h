// "VLM Extended Image": an image drawn like the simple image effect, with
// corners shifted one by one, a solid border quad behind it, its own GL
// state ("Render") and many blurred copies ("Blur"), each with its own small
// transform, transparency and time.
#pragma once

#include <cstdint>
#include <vector>

#include "player/effect.h"

namespace vistrada {

class BlurGizmoC;
class BorderGizmoC;
class Gizmo;
class ImageAttributesGizmo;
class RenderGizmoC;

class ExtendedImageEffectC : public Effect {
public:
    // One copy of the quad: the image quad, the outer (border) quad and the
    // copy's colour.
    struct CopyRecord {
        Vector2 image[4];
        Vector2 outer[4];
        float colour[4];
    };
    // Copy indices are 16-bit: documents keep the copy count below this.
    static constexpr int32_t kMaxCopies = 32767;

    ExtendedImageEffectC();
    ~ExtendedImageEffectC() override;

    PluginObject* create() override { return new ExtendedImageEffectC(); }
    DataObject* create_child(DataObject*) override { return new ExtendedImageEffectC(); }
    void copy(DataObject* other) override;
    // 0x1000 base data, 0x2000 "Transform", 0x3000 "Attributes", 0x4000
    // "Render", 0x5000 "Border", 0x6000 "Blur" (version 1 each).
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    int get_gizmo_count() override { return 5; }
    Gizmo* get_gizmo(int index) override;
    ClassId get_class_id() override { return class_ids::kExtendedImage; }
    const char* get_class_name() override { return "VLM Extended Image"; }
    void set_default_file(int32_t time, FileHandle* handle) override;
    Parameter* get_default_param(int kind) override;
    // Against the outer quad of the copy drawn first; false without copies.
    bool hit_test(Vector2 point) override;
    void do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) override;
    Box2 get_bbox() override { return bbox_; }
    Matrix2D get_transform() override { return transform_; }

    // Not in the slot table.
    const std::vector<CopyRecord>& copies() const { return copies_; }

    static PluginClass::ClassDescC* descriptor();

private:
    // Builds the copy list and the bounding box for a frame time.
    void build_copies(int32_t time, float half_width, float half_height);
    void draw(DeviceContext* devices, int32_t time, class ImageImportable* image);

    Gizmo* transform_gizmo_;
    ImageAttributesGizmo* attributes_gizmo_;
    RenderGizmoC* render_gizmo_;
    BorderGizmoC* border_gizmo_;
    BlurGizmoC* blur_gizmo_;
    Matrix2D transform_;
    Box2 bbox_;
    int32_t selection_ = -1;
    int32_t filter_mode_ = 1;
    std::vector<CopyRecord> copies_;
};

}  // namespace vistrada
