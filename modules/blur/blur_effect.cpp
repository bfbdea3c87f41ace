#include "modules/blur/blur_effect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "modules/blur/blur_kernel.h"
#include "platform/debug_output.h"
#include "player/device_driver.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"

namespace vistrada::modules {

namespace {

enum AttributeId : uint32_t { kRadius, kStrength };

FloatParameter& float_of(Gizmo& gizmo, AttributeId id) {
    return static_cast<FloatParameter&>(*gizmo.find_parameter(id));
}

// Fixed-function vertices carry the texture coordinates; the fragment stage
// sums the kernel's fetches on both sides of each pixel.
constexpr const char* kFragmentShader = R"(#version 110
uniform sampler2D source;
uniform sampler2D original;
uniform vec2 step;
uniform float center;
uniform float offsets[16];
uniform float weights[16];
uniform int count;
uniform float strength;
uniform float lod_bias;
void main() {
    vec2 uv = gl_TexCoord[0].st;
    vec4 sum = texture2D(source, uv, lod_bias) * center;
    for (int i = 0; i < 16; ++i) {
        if (i >= count) break;
        vec2 d = step * offsets[i];
        sum += (texture2D(source, uv + d, lod_bias) + texture2D(source, uv - d, lod_bias)) * weights[i];
    }
    gl_FragColor = vec4(mix(texture2D(original, uv).rgb, sum.rgb, strength), 1.0);
}
)";

bool can_mipmap() { return epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object"); }

}  // namespace

BlurEffect::BlurEffect() : RectEffect({320, 240}, {640, 480}) {
    Gizmo& a = attributes();
    a.add_parameter(new FloatParameter(&a, kRadius, "Radius", 1, {8.0f}, {0.0f}, {256.0f}, 0.1f));
    a.add_parameter(new FloatParameter(&a, kStrength, "Strength", 1, {1.0f}, {0.0f}, {1.0f}, 0.01f));
}

BlurEffect::~BlurEffect() {
    if ((program_ || textures_[0]) && share_group_.can_delete()) {
        if (program_) glDeleteProgram(program_);
        if (textures_[0]) glDeleteTextures(2, textures_);
    }
}

PluginClass::ClassDescC* BlurEffect::descriptor() {
    static ClassDescFor<BlurEffect> desc({kClassTypeEffect, kBlurEffectId, super_class::kEffect, "Blur",
                                          "VLM Blur Effect", "res://BlurEffect.html", nullptr, true});
    return &desc;
}

void BlurEffect::copy(DataObject* other) {
    if (auto* from = dynamic_cast<BlurEffect*>(other)) copy_rect(*from);
}

bool BlurEffect::make_program() {
    if (!share_group_.holds()) {  // gone with the windows that had them
        program_ = 0;
        textures_[0] = textures_[1] = 0;
        texture_width_ = texture_height_ = 0;
        share_group_.made();
    }
    if (program_) return true;
    if (program_failed_) return false;
    program_failed_ = true;  // until it works
    if (epoxy_gl_version() < 20) {
        debug_output("Blur: this OpenGL has no shading language (2.0 needed); the blur draws nothing.\n");
        return false;
    }
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &kFragmentShader, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);  // deleted with the program
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!compiled || !linked) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        debug_output(std::string("Blur: the blur shader does not build; the blur draws nothing. ") + log + "\n");
        return false;
    }
    program_ = program;
    program_failed_ = false;
    return true;
}

void BlurEffect::size_textures(int width, int height) {
    if (textures_[0] && width == texture_width_ && height == texture_height_) return;
    if (!textures_[0]) glGenTextures(2, textures_);
    for (GLuint texture : textures_) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    texture_width_ = width;
    texture_height_ = height;
}

void BlurEffect::run_pass(uint32_t source, uint32_t original, const BlurKernel& kernel, float step_x, float step_y,
                          float strength, const int (&rect)[4]) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, original);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    // Samples wider apart than a texel read a mipmap level of about their
    // spacing, so that no texel between them is skipped.
    const bool mipmap = kernel.spacing > 1.0f && can_mipmap();
    if (mipmap) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);

    glUniform1i(glGetUniformLocation(program_, "source"), 0);
    glUniform1i(glGetUniformLocation(program_, "original"), 1);
    glUniform2f(glGetUniformLocation(program_, "step"), step_x, step_y);
    glUniform1f(glGetUniformLocation(program_, "center"), kernel.center);
    glUniform1fv(glGetUniformLocation(program_, "offsets"), BlurKernel::kMaxFetches, kernel.offsets.data());
    glUniform1fv(glGetUniformLocation(program_, "weights"), BlurKernel::kMaxFetches, kernel.weights.data());
    glUniform1i(glGetUniformLocation(program_, "count"), kernel.count);
    glUniform1f(glGetUniformLocation(program_, "strength"), strength);
    glUniform1f(glGetUniformLocation(program_, "lod_bias"), mipmap ? std::log2(kernel.spacing) : 0.0f);

    const float x0 = float(rect[0]), y0 = float(rect[1]);
    const float x1 = float(rect[0] + rect[2]), y1 = float(rect[1] + rect[3]);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glEnd();
}

void BlurEffect::do_frame(int32_t time, DeviceContext* devices, TimeContext*) {
    const bool has_area = update_box(time);
    Gizmo& a = attributes();
    const float radius = float_of(a, kRadius).value_at(time)[0];
    const float strength = std::min(float_of(a, kStrength).value_at(time)[0], 1.0f);
    if (!has_area || !(radius > 0.0f) || !(strength > 0.0f)) return;

    Viewport* viewport = project_onto_box(devices);
    if (!viewport) return;
    // The rectangle in pixels of the render target: the scissor the
    // projection set (clipped to the document), kept inside the GL viewport.
    GLint scissor[4], view[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_VIEWPORT, view);
    const int x0 = std::max(scissor[0], view[0]), y0 = std::max(scissor[1], view[1]);
    const int x1 = std::min(scissor[0] + scissor[2], view[0] + view[2]);
    const int y1 = std::min(scissor[1] + scissor[3], view[1] + view[3]);
    const int rect[4] = {x0, y0, x1 - x0, y1 - y0};
    if (rect[2] <= 0 || rect[3] <= 0) return;
    const Vector2 reach = viewport->delta_layout_to_client({radius, radius});
    const BlurKernel along_x = make_blur_kernel(std::fabs(reach.x));
    const BlurKernel along_y = make_blur_kernel(std::fabs(reach.y));
    if (along_x.count == 0 && along_y.count == 0) return;
    if (!make_program()) return;

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    GLint previous_program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous_program);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(view[0], view[0] + view[2], view[1], view[1] + view[3], -1, 1);  // vertices in pixels
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);  // the target's alpha stays
    glUseProgram(program_);

    glActiveTexture(GL_TEXTURE0);
    size_textures(rect[2], rect[3]);
    const GLuint original = textures_[0], blurred = textures_[1];
    glBindTexture(GL_TEXTURE_2D, original);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rect[0], rect[1], rect[2], rect[3]);
    GLuint source = original;
    if (along_x.count > 0) {
        run_pass(original, original, along_x, 1.0f / float(rect[2]), 0.0f, 1.0f, rect);
        glBindTexture(GL_TEXTURE_2D, blurred);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rect[0], rect[1], rect[2], rect[3]);
        source = blurred;
    }
    run_pass(source, original, along_y, 0.0f, 1.0f / float(rect[3]), strength, rect);

    glUseProgram(GLuint(previous_program));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

}  // namespace vistrada::modules
