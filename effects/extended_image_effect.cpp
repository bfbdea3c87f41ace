/*
 * Draws an image as a list of quads, one per copy that the blur gizmo yields, with an optional
 * border quad behind each. do_frame() evaluates the gizmos for the time, takes the size from the
 * image file, lets build_copies() compute corners, colours and the bounding box, and then draw()
 * sends them to OpenGL. The copy list, box and transform stay in members after the frame, and
 * hit_test(), get_bbox() and get_transform() answer from them. Those answers therefore describe
 * the last frame built.
 */
#include "effects/extended_image_effect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <limits>

#include "effects/blur_gizmo.h"
#include "effects/border_gizmo.h"
#include "effects/image_attributes_gizmo.h"
#include "effects/image_quad.h"
#include "effects/render_gizmo.h"
#include "player/device_context.h"
#include "player/device_driver.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/image_importable.h"
#include "player/int_parameter.h"
#include "player/scene_effect.h"
#include "base/shared_random.h"

namespace vistrada {

using namespace chunk_status;
using IA = ImageAttributesGizmo;

namespace {

// "Transform" parameter ids.
constexpr uint32_t kPosition = 0, kPivot = 1, kRotation = 2, kScale = 3;
// The corner shifts by corner: 0 lower-left ("BL"), 1 lower-right ("BR"),
// 2 upper-right ("UR"), 3 upper-left ("UL").
constexpr uint32_t kShiftIds[4] = {7, 6, 5, 4};
// Corner directions of the border's growth.
constexpr Vector2 kOutward[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// The cast is unchecked: the id must belong to a Vector2Parameter that the gizmo holds.
Vector2Parameter& vector_of(Gizmo& gizmo, uint32_t id) { return static_cast<Vector2Parameter&>(*gizmo.find_parameter(id)); }
Vector2 vector_at(Gizmo& gizmo, uint32_t id, int32_t t) {
    const auto value = vector_of(gizmo, id).value_at(t);
    return {value[0], value[1]};
}

Vector2 add(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }

void grow(Box2& box, Vector2 point) {
    box.min = {std::min(box.min.x, point.x), std::min(box.min.y, point.y)};
    box.max = {std::max(box.max.x, point.x), std::max(box.max.y, point.y)};
}

}  // namespace

ExtendedImageEffectC::ExtendedImageEffectC()
    : transform_gizmo_(new Gizmo(this, "Transform", 0)),
      attributes_gizmo_(new ImageAttributesGizmo(this, "Attributes", 1)),
      render_gizmo_(new RenderGizmoC(this, 2)),
      border_gizmo_(new BorderGizmoC(this, 3)),
      blur_gizmo_(new BlurGizmoC(this, 4)) {
    // The attributes gizmo's constructor adds no parameters, so this call has to come before
    // anything looks one up by id.
    attributes_gizmo_->add_parameters();
    Gizmo& t = *transform_gizmo_;
    t.add_parameter(new Vector2Parameter(&t, kPosition, "Position", 0x81, {0, 0}, {0, 0}, {0, 0}, 0.1f));
    t.add_parameter(new Vector2Parameter(&t, kPivot, "Pivot", 0x301, {0, 0}, {0, 0}, {0, 0}, 0.1f));
    t.add_parameter(new FloatParameter(&t, kRotation, "Rotation", 0x41, {0}, {0}, {0}, 1.0f));
    t.add_parameter(new Vector2Parameter(&t, kScale, "Scale", 0x21, {1, 1}, {0, 0}, {0, 0}, 0.01f));
    // Ids 4 to 7 follow this order of names, while the corners count from the lower left;
    // kShiftIds translates, so corner 0 (BL) reads id 7.
    const char* shifts[] = {"UL Shift", "UR Shift", "BR Shift", "BL Shift"};
    for (uint32_t i = 0; i < 4; ++i)
        t.add_parameter(new Vector2Parameter(&t, 4 + i, shifts[i], 1, {0, 0}, {0, 0}, {0, 0}, 1.0f));
}

// The effect gives up its hold on each gizmo made in the constructor.
ExtendedImageEffectC::~ExtendedImageEffectC() {
    for (Gizmo* gizmo : {transform_gizmo_, static_cast<Gizmo*>(attributes_gizmo_), static_cast<Gizmo*>(render_gizmo_),
                         static_cast<Gizmo*>(border_gizmo_), static_cast<Gizmo*>(blur_gizmo_)})
        release_object(gizmo);
}

PluginClass::ClassDescC* ExtendedImageEffectC::descriptor() {
    // A function-local static, built on the first call, so the returned pointer stays valid for
    // later callers.
    static ClassDescFor<ExtendedImageEffectC> desc({
        .class_type = kClassTypeEffect,
        .class_id = class_ids::kExtendedImage,
        .super_class_id = super_class::kEffect,
        .name = "VLM Extended Image",
        .description = "VLM Extended Image Effect",
        .help_filename = "res://ExtendedImageHelp.html",
        .needs_opengl_device = true,
    });
    return &desc;
}

void ExtendedImageEffectC::copy(DataObject* other) {
    // An object of another class fails the cast and leaves this effect unchanged.
    if (auto* from = dynamic_cast<ExtendedImageEffectC*>(other)) copy_base_and_gizmos(from, get_gizmo_count());
}

Gizmo* ExtendedImageEffectC::get_gizmo(int index) {
    // The indices equal the ids given to the gizmos in the constructor.
    switch (index) {
    case 0: return transform_gizmo_;
    case 1: return attributes_gizmo_;
    case 2: return render_gizmo_;
    case 3: return border_gizmo_;
    case 4: return blur_gizmo_;
    default: return nullptr;
    }
}

// ---- Storage ---------------------------------------------------------------

uint32_t ExtendedImageEffectC::save(ChunkWriter* writer) { return save_base_and_gizmos(writer, 5); }

uint32_t ExtendedImageEffectC::load(ChunkReader* reader) { return load_base_and_gizmos(reader, 5); }

// ---- Editor operations -----------------------------------------------------

void ExtendedImageEffectC::set_default_file(int32_t time, FileHandle* handle) {
    static_cast<FileParameter*>(attributes_gizmo_->find_parameter(IA::kImageSource))->set_file(time, handle);
}

Parameter* ExtendedImageEffectC::get_default_param(int kind) {
    switch (kind) {
    case kDefaultParamPosition: return transform_gizmo_->find_parameter(kPosition);
    case kDefaultParamRotation: return transform_gizmo_->find_parameter(kRotation);
    case kDefaultParamScale: return transform_gizmo_->find_parameter(kScale);
    case kDefaultParamPivot: return transform_gizmo_->find_parameter(kPivot);
    default: return nullptr;
    }
}

bool ExtendedImageEffectC::hit_test(Vector2 point) {
    // The front record is the accepted copy with the highest index, because build_copies() counts
    // down. Before the first frame the list is empty and nothing is hit.
    return !copies_.empty() && point_in_quad(copies_.front().outer, point);
}

// ---- The frame -------------------------------------------------------------

void ExtendedImageEffectC::build_copies(int32_t t, float hw, float hh) {
    // Corners run counter-clockwise from the lower left around the origin. kShiftIds, kOutward and
    // the texture coordinates use the same order, so one index serves them all.
    const Vector2 base[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    copies_.clear();  // keeps its storage: frames rebuild the list without allocating
    const auto fill = static_cast<ColorParameter*>(attributes_gizmo_->find_parameter(IA::kFillColor))->value_at(t);
    selection_ = static_cast<IntParameter*>(attributes_gizmo_->find_parameter(IA::kSelection))->get_value(t);
    filter_mode_ = static_cast<IntParameter*>(attributes_gizmo_->find_parameter(IA::kFilterMode))->get_value(t);
    // Restarts the shared generator from the frame time, so numbers drawn from it while the copies
    // are built depend on the time and not on which frames came before.
    shared_random::seed(uint32_t(t));

    const int32_t count = std::min(blur_gizmo_->get_copy_count(), kMaxCopies);
    constexpr float kHuge = std::numeric_limits<float>::max();
    // The box starts inside out, so the first point passed to grow() becomes both its minimum and
    // its maximum.
    bbox_ = {{kHuge, kHuge}, {-kHuge, -kHuge}};
    Gizmo& transform = *transform_gizmo_;
    // Counting down appends copy 0 last, and draw() follows the list, so lower indices are painted
    // over higher ones.
    for (int32_t i = count - 1; i >= 0; --i) {
        CopyRecord record;
        std::copy(fill.begin(), fill.end(), record.colour);
        int32_t copy_time = t;
        Matrix2D k;
        // The colour starts as the fill colour and the time as the frame time; get_copy() may
        // change both and supplies the copy's own transform in k. A copy it declines leaves no
        // record and does not touch the box.
        if (!blur_gizmo_->get_copy(i, k, record.colour, copy_time)) continue;
        // The transform is read at the copy's time rather than the frame's, so an animated image
        // can leave its copies at earlier or later positions.
        const Vector2 position = vector_at(transform, kPosition, copy_time);
        const Vector2 pivot = vector_at(transform, kPivot, copy_time);
        const float rotation = static_cast<FloatParameter*>(transform.find_parameter(kRotation))->value_at(copy_time)[0];
        const Vector2 scale = vector_at(transform, kScale, copy_time);
        // Overwritten for each copy: after the loop, get_transform() returns the one of the
        // accepted copy with the lowest index.
        transform_ = image_transform(position, pivot, rotation, scale);
        for (int c = 0; c < 4; ++c) {
            const Vector2 corner = add(base[c], vector_at(transform, kShiftIds[c], copy_time));
            // k acts first, on the corner in the image's own coordinates, and the effect's
            // transform then places the result. Swapping them would make k work in the placed
            // coordinates instead.
            record.image[c] = transform_.apply(k.apply(corner));
            if (border_gizmo_->enabled()) {
                const float size = border_gizmo_->size();
                // The border starts from the already shifted image corner, adds its own shift and
                // then moves outward on both axes. With a 50 x 50 image, size 2 and no shifts,
                // corner 0 goes from (-25, -25) to (-27, -27).
                const Vector2 grown = add(add(corner, border_gizmo_->shift(c)),
                                          {size * kOutward[c].x, size * kOutward[c].y});
                record.outer[c] = transform_.apply(k.apply(grown));
            } else {
                // Without a border the outer quad equals the image quad, so hit_test() needs no
                // separate case.
                record.outer[c] = record.image[c];
            }
            // Both quads count, because a border shift can pull an outer corner inside the image.
            grow(bbox_, record.image[c]);
            grow(bbox_, record.outer[c]);
        }
        copies_.push_back(record);
    }
}

void ExtendedImageEffectC::do_frame(int32_t t, DeviceContext* devices, TimeContext* time_context) {
    // The gizmos come first: build_copies() reads the border's size and shifts and the blur
    // gizmo's copy count from what these calls leave behind.
    render_gizmo_->evaluate(t);
    border_gizmo_->evaluate(t);
    blur_gizmo_->evaluate(t);

    // Half sizes. Without an image the effect is still laid out, as a 50 x 50 quad; a 640 x 480
    // image gives 320 and 240.
    float hw = 25.0f, hh = 25.0f;
    FileHandle* file = nullptr;
    int32_t local_time = 0;
    static_cast<FileParameter*>(attributes_gizmo_->find_parameter(IA::kImageSource))->get_file(t, &file, &local_time);
    auto* image = file ? dynamic_cast<ImageImportable*>(file->get_importable()) : nullptr;
    if (image) {
        image->eval_state(local_time, devices, time_context);
        hw = image->get_data_width() * 0.5f;
        hh = image->get_data_height() * 0.5f;
    }
    build_copies(t, hw, hh);
    draw(devices, t, image);
}

void ExtendedImageEffectC::draw(DeviceContext* devices, int32_t t, ImageImportable* image) {
    auto* device = devices ? dynamic_cast<DeviceDriver*>(devices->find_by_class_id(class_ids::kOpenGLDevice)) : nullptr;
    auto* viewport = device ? static_cast<Viewport*>(device->query_interface(super_class::kViewport)) : nullptr;
    // Without an OpenGL device or viewport nothing is drawn, but the copies and the box are
    // already built and remain usable for hit tests.
    if (!viewport) return;
    viewport->set_ortho(bbox_, bbox_.min.x, bbox_.max.x, bbox_.max.y, bbox_.min.y, -1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    if (border_gizmo_->enabled()) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_SCISSOR_TEST);
        // Border and image quads both lie at z = 0. If the border wrote depth, a "less" depth test
        // could reject the images drawn over it.
        glDepthMask(GL_FALSE);
        glBegin(GL_QUADS);
        // One colour serves the borders of all copies; the per-copy colours apply to the image
        // quads below.
        glColor4fv(border_gizmo_->colour());
        for (const CopyRecord& record : copies_)
            for (const Vector2& v : record.outer) glVertex2f(v.x, v.y);
        glEnd();
    }
    render_gizmo_->clear_buffers();
    render_gizmo_->apply_state();

    if (image) {
        glEnable(GL_TEXTURE_2D);
        image->bind_texture(device, filter_mode_ != 0 ? texture_flags::kClamp | texture_flags::kLinear
                                                      : texture_flags::kClamp | texture_flags::kNearest);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    float uv[4][2];
    // Computed once at the frame time, so the copies share one map selection even when their own
    // times differ.
    image_texture_coordinates(*attributes_gizmo_, t, selection_, image, uv);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glBegin(GL_QUADS);
    for (const CopyRecord& record : copies_) {
        // With texturing off, this colour alone fills the quad.
        glColor4fv(record.colour);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2f(uv[k][0], uv[k][1]);
            glVertex2f(record.image[k].x, record.image[k].y);
        }
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

}  // namespace vistrada
