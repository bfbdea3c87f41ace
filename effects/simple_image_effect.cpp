/*
 * Evaluates two parameter groups at a frame time and draws one quad from them through
 * fixed-function OpenGL. The constructor builds both groups, and do_frame turns the transform
 * values into a matrix and sizes the quad from the importer's image. It stores matrix, corners,
 * box, colour and modes in members before it looks for an OpenGL viewport to draw into. hit_test,
 * get_bbox and get_transform answer from those members, so they describe the latest do_frame call
 * rather than the current parameter values.
 */
#include "effects/simple_image_effect.h"

#include <epoxy/gl.h>

#include "effects/image_attributes_gizmo.h"
#include "effects/image_map.h"
#include "effects/image_quad.h"
#include "player/device_context.h"
#include "player/device_driver.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/image_importable.h"
#include "player/int_parameter.h"
#include "player/scene_effect.h"

namespace vistrada {

namespace {

template <typename T>
T& parameter_of(Gizmo& gizmo, uint32_t id) {
    // The cast is unchecked and the lookup is dereferenced at once: the id must exist in the
    // group, and T must be the class the parameter was created with.
    return static_cast<T&>(*gizmo.find_parameter(id));
}

Vector2 vector_at(Gizmo& gizmo, uint32_t id, int32_t time) {
    const auto v = parameter_of<Vector2Parameter>(gizmo, id).value_at(time);
    return {v[0], v[1]};
}

}  // namespace

SimpleImageEffectC::SimpleImageEffectC()
    : transform_gizmo_(new Gizmo(this, "Transform", 0)), attributes_gizmo_(new ImageAttributesGizmo(this)) {
    // The classes created here must match the casts in do_frame: Vector2Parameter for position,
    // pivot and scale, FloatParameter for rotation.
    transform_gizmo_->add_parameter(
        new Vector2Parameter(transform_gizmo_, kPosition, "Position", 0x81, {0, 0}, {0, 0}, {0, 0}, 0.1f));
    transform_gizmo_->add_parameter(
        new Vector2Parameter(transform_gizmo_, kPivot, "Pivot", 0x301, {0, 0}, {0, 0}, {0, 0}, 0.1f));
    transform_gizmo_->add_parameter(new FloatParameter(transform_gizmo_, kRotation, "Rotation", 0x41, {0}, {0}, {0}, 1.0f));
    transform_gizmo_->add_parameter(
        new Vector2Parameter(transform_gizmo_, kScale, "Scale", 0x21, {1, 1}, {0, 0}, {0, 0}, 0.01f));
    attributes_gizmo_->add_parameters();
}

SimpleImageEffectC::~SimpleImageEffectC() {
    release_object(transform_gizmo_);
    release_object(attributes_gizmo_);
}

PluginClass::ClassDescC* SimpleImageEffectC::descriptor() {
    // Built on the first call; later calls return the same object, so the pointer stays valid for
    // the registry.
    static ClassDescFor<SimpleImageEffectC> desc({kClassTypeEffect, class_ids::kSimpleImage, super_class::kEffect,
                                                  "VLM Simple Image", "VLM Simple Image Effect",
                                                  "res://SimpleImageHelp.html", nullptr, true});
    return &desc;
}

void SimpleImageEffectC::copy(DataObject* other) {
    // An object of another class, or null, fails the cast and leaves this effect unchanged. The 2
    // must agree with get_gizmo_count, here and in save and load.
    if (auto* from = dynamic_cast<SimpleImageEffectC*>(other)) copy_base_and_gizmos(from, 2);
}

uint32_t SimpleImageEffectC::save(ChunkWriter* writer) { return save_base_and_gizmos(writer, 2); }

uint32_t SimpleImageEffectC::load(ChunkReader* reader) { return load_base_and_gizmos(reader, 2); }

Gizmo* SimpleImageEffectC::get_gizmo(int index) {
    switch (index) {
    case 0: return transform_gizmo_;
    case 1: return attributes_gizmo_;
    default: return nullptr;
    }
}

void SimpleImageEffectC::set_default_file(int32_t time, FileHandle* handle) {
    parameter_of<FileParameter>(*attributes_gizmo_, ImageAttributesGizmo::kImageSource).set_file(time, handle);
}

Parameter* SimpleImageEffectC::get_default_param(int kind) {
    switch (kind) {
    case kDefaultParamPosition: return transform_gizmo_->find_parameter(kPosition);
    case kDefaultParamRotation: return transform_gizmo_->find_parameter(kRotation);
    case kDefaultParamScale: return transform_gizmo_->find_parameter(kScale);
    case kDefaultParamPivot: return transform_gizmo_->find_parameter(kPivot);
    default: return nullptr;
    }
}

bool SimpleImageEffectC::hit_test(Vector2 point) { return point_in_quad(corners_, point); }

void SimpleImageEffectC::do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) {
    Gizmo& transform = *transform_gizmo_;
    Gizmo& attributes = *attributes_gizmo_;
    const Vector2 position = vector_at(transform, kPosition, time);
    const Vector2 pivot = vector_at(transform, kPivot, time);
    const float rotation = parameter_of<FloatParameter>(transform, kRotation).value_at(time)[0];
    const Vector2 scale = vector_at(transform, kScale, time);
    transform_ = image_transform(position, pivot, rotation, scale);

    FileHandle* file = nullptr;
    int32_t file_time = 0;
    parameter_of<FileParameter>(attributes, ImageAttributesGizmo::kImageSource).get_file(time, &file, &file_time);
    selection_ = parameter_of<IntParameter>(attributes, ImageAttributesGizmo::kSelection).get_value(time);
    filter_mode_ = parameter_of<IntParameter>(attributes, ImageAttributesGizmo::kFilterMode).get_value(time);

    Importable* importable = file ? file->get_importable() : nullptr;
    auto* image = dynamic_cast<ImageImportable*>(importable);
    // Without an image the quad is 50 x 50 layout units before scaling; a 640 x 480 image gives
    // halves of 320 and 240 instead.
    float half_width = 25.0f, half_height = 25.0f;
    // Evaluated before the size is read below, so that width and height belong to file_time.
    // Importers that are not images are evaluated too, although the quad then stays untextured.
    if (importable) importable->eval_state(file_time, devices, time_context);
    if (image) {
        half_width = image->get_data_width() * 0.5f;
        half_height = image->get_data_height() * 0.5f;
    }
    const ImageQuad quad = image_quad(transform_, half_width, half_height);
    // Corners, box and colour are stored before the device checks, so hit tests and the bounding
    // box also work for a frame that draws nothing.
    for (int k = 0; k < 4; ++k) corners_[k] = quad.corners[k];
    bbox_ = quad.bbox;
    fill_color_ = parameter_of<ColorParameter>(attributes, ImageAttributesGizmo::kFillColor).value_at(time);

    // A null context, a missing OpenGL device and a device without a viewport all end in a null
    // viewport and the return below.
    auto* device = devices ? dynamic_cast<DeviceDriver*>(devices->find_by_class_id(class_ids::kOpenGLDevice)) : nullptr;
    auto* viewport = device ? static_cast<Viewport*>(device->query_interface(super_class::kViewport)) : nullptr;
    if (!viewport) return;
    // A quad scaled to nothing has no area to draw, and no projection onto it.
    if (bbox_.min.x == bbox_.max.x || bbox_.min.y == bbox_.max.y) return;
    viewport->set_ortho(bbox_, bbox_.min.x, bbox_.max.x, bbox_.max.y, bbox_.min.y, -1.0f, 1.0f);

    if (image) {
        image->bind_texture(device, filter_mode_ != 0 ? texture_flags::kLinear | texture_flags::kClamp
                                                      : texture_flags::kNearest | texture_flags::kClamp);
        glEnable(GL_TEXTURE_2D);
    } else {
        // GL keeps its state between draws, so a texture unit left enabled by an earlier effect
        // has to be switched off for a plain quad.
        glDisable(GL_TEXTURE_2D);
    }

    float uv[4][2];
    image_texture_coordinates(static_cast<ImageAttributesGizmo&>(attributes), time, selection_, image, uv);

    glColor4fv(fill_color_.data());
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        // The texture coordinate must come first: glVertex2f emits the vertex with whatever
        // coordinate is current. Entry k of uv belongs to entry k of corners_.
        glTexCoord2f(uv[k][0], uv[k][1]);
        glVertex2f(corners_[k].x, corners_[k].y);
    }
    glEnd();
}

}  // namespace vistrada
