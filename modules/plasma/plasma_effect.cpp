/*
 * Draws an animated plasma into the rectangle of the base class: do_frame() evaluates the
 * parameters at the frame's time, has render_plasma() fill pixels_ on the CPU, uploads them and
 * draws one blended quad. The pixel buffer and the texture outlive the frame and are refilled by
 * the next one. Attribute state is pushed before the upload and popped after the quad.
 */
#include "modules/plasma/plasma_effect.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "modules/common/picture_texture.h"
#include "modules/plasma/plasma_field.h"
#include "player/device_driver.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/time_context.h"

namespace vistrada::modules {

namespace {

// These values are the parameter ids in the constructor and in the two lookups below. The lookups
// cast without checking, so an id must keep the parameter type it is created with.
enum AttributeId : uint32_t { kSpeed, kScale, kPhase, kColor1, kColor2, kColor3, kOpacity };

FloatParameter& float_of(Gizmo& gizmo, AttributeId id) {
    return static_cast<FloatParameter&>(*gizmo.find_parameter(id));
}
ColorParameter& color_of(Gizmo& gizmo, AttributeId id) {
    return static_cast<ColorParameter&>(*gizmo.find_parameter(id));
}

// Ticks per second of a composition at the default 120 BPM in quarters, for
// a frame drawn without a time context.
constexpr double kDefaultSecondsPerTick = 60.0 / (256.0 * 120.0 * 4.0);

}  // namespace

PlasmaEffect::PlasmaEffect() : RectEffect({320, 240}, {640, 480}) {
    Gizmo& a = attributes();
    a.add_parameter(new FloatParameter(&a, kSpeed, "Speed", 1, {1.0f}, {0}, {0}, 0.01f));
    a.add_parameter(new FloatParameter(&a, kScale, "Scale", 1, {1.0f}, {0.01f}, {100.0f}, 0.01f));
    a.add_parameter(new FloatParameter(&a, kPhase, "Phase", 1, {0.0f}, {0}, {0}, 0.1f));
    a.add_parameter(new ColorParameter(&a, kColor1, "Color 1", 0x10, {0.05f, 0.02f, 0.30f, 1.0f}));
    a.add_parameter(new ColorParameter(&a, kColor2, "Color 2", 0x10, {0.90f, 0.12f, 0.45f, 1.0f}));
    a.add_parameter(new ColorParameter(&a, kColor3, "Color 3", 0x10, {1.00f, 0.82f, 0.25f, 1.0f}));
    a.add_parameter(new FloatParameter(&a, kOpacity, "Opacity", 1, {1.0f}, {0.0f}, {1.0f}, 0.01f));
}

PlasmaEffect::~PlasmaEffect() { release_texture(); }

PluginClass::ClassDescC* PlasmaEffect::descriptor() {
    static ClassDescFor<PlasmaEffect> desc({kClassTypeEffect, kPlasmaEffectId, super_class::kEffect,
                                            "Plasma Effect", "VLM Plasma Effect", "res://PlasmaEffect.html",
                                            nullptr, true});
    return &desc;
}

void PlasmaEffect::copy(DataObject* other) {
    // An object of another class fails the cast and is ignored. The texture and the pixels stay
    // with their own object.
    if (auto* from = dynamic_cast<PlasmaEffect*>(other)) copy_rect(*from);
}

void PlasmaEffect::release_texture() {
    if (texture_ && share_group_.can_delete()) glDeleteTextures(1, &texture_);
    texture_ = 0;
}

void PlasmaEffect::do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) {
    // Comes before the early returns, so that hit testing follows the animation even in a frame
    // that draws nothing.
    const bool has_area = update_box(time);
    Gizmo& a = attributes();
    const float speed = float_of(a, kSpeed).value_at(time)[0];
    const float phase = float_of(a, kPhase).value_at(time)[0];
    const double seconds_per_tick = time_context ? time_context->seconds_per_tick() : kDefaultSecondsPerTick;
    PlasmaLook look;
    // Without a time context a tick is 60 / 122880 = 1 / 2048 second, so tick 4096 at speed 2 and
    // phase 0.5 gives 2 x 2 + 0.5 = 4.5.
    look.seconds = double(time) * seconds_per_tick * double(speed) + double(phase);
    look.scale = float_of(a, kScale).value_at(time)[0];
    look.width = box().max.x - box().min.x;
    look.height = box().max.y - box().min.y;
    look.colors = {color_of(a, kColor1).value_at(time), color_of(a, kColor2).value_at(time),
                   color_of(a, kColor3).value_at(time)};
    const float opacity = float_of(a, kOpacity).value_at(time)[0];
    // The negated comparison also skips a NaN opacity, and the picture is not computed for a frame
    // that would not show it.
    if (!has_area || !(opacity > 0.0f)) return;

    Viewport* viewport = project_onto_box(devices);
    if (!viewport) return;
    pixels_.resize(size_t(kTextureSize) * kTextureSize * 4);
    render_plasma(look, kTextureSize, kTextureSize, pixels_.data());

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    // The current program belongs to no attribute group, so glPushAttrib does not save it; it is
    // kept by hand where GL 2.0 or later has one.
    GLint program = 0;
    if (epoxy_gl_version() >= 20) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glUseProgram(0);
    }
    // The binding, the enables and the texture environment below act on the active unit, so unit 0
    // is chosen first.
    glActiveTexture(GL_TEXTURE0);
    upload_picture_texture(texture_, share_group_, kTextureSize, kTextureSize, GL_RGBA, pixels_.data(),
                           GL_CLAMP_TO_EDGE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    // In the fixed pipeline an enabled 3D or cube map target takes precedence over the 2D one and
    // would replace the picture.
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // GL_MODULATE multiplies this with the texel: opacity 0.5 on a palette alpha of 0.8 blends
    // with 0.4, and white leaves the colours as they are.
    glColor4f(1.0f, 1.0f, 1.0f, std::min(opacity, 1.0f));
    const Box2& b = box();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(b.min.x, b.min.y);
    glTexCoord2f(1, 0);
    glVertex2f(b.max.x, b.min.y);
    glTexCoord2f(1, 1);
    glVertex2f(b.max.x, b.max.y);
    glTexCoord2f(0, 1);
    glVertex2f(b.min.x, b.max.y);
    glEnd();
    if (epoxy_gl_version() >= 20) glUseProgram(GLuint(program));
    glPopAttrib();
}

}  // namespace vistrada::modules
