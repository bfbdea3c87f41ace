/*
 * Reads back the pixels already drawn in a rectangle, blurs them in off-screen textures and blends
 * the result over the same place. do_frame drives it all: it works out the pixel rectangle and the
 * kernels, gets the programs ready, and only then changes GL state, which it restores at the end.
 * Programs, framebuffer and textures live in gl_ between frames and are valid only while
 * share_group_ holds. Once unusable_ is set, the effect stops drawing for good.
 */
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

// Index
//   [SECTION] Parameters and storage
//   [SECTION] GL objects
//   [SECTION] Drawing

namespace {

enum AttributeId : uint32_t { kRadius, kStrength };

FloatParameter& float_of(Gizmo& gizmo, AttributeId id) {
    // The result is neither checked for null nor for type, so id must be one that the constructor
    // registered as a FloatParameter.
    return static_cast<FloatParameter&>(*gizmo.find_parameter(id));
}

// One pass of the separable Gaussian. Fixed-function vertices carry the
// texture coordinates; the loop has a fixed count so that no fetch is wasted.
std::string pass_shader(int count) {
    // GLSL 1.10 needs a constant array size, so the count is compiled in and each count has its
    // own program. Each turn of the loop fetches on both sides of the centre, so a count of 3
    // costs 7 fetches.
    return "#version 110\n#define COUNT " + std::to_string(count) + R"(
uniform sampler2D source;
uniform vec2 step;
uniform float center;
uniform float offsets[COUNT];
uniform float weights[COUNT];
uniform float lod_bias;
void main() {
    vec2 uv = gl_TexCoord[0].st;
    vec4 sum = texture2D(source, uv, lod_bias) * center;
    for (int i = 0; i < COUNT; ++i) {
        vec2 d = step * offsets[i];
        sum += (texture2D(source, uv + d, lod_bias) + texture2D(source, uv - d, lod_bias)) * weights[i];
    }
    gl_FragColor = vec4(sum.rgb, 1.0);
}
)";
}

// Texture coordinates run from 0 at the first corner to u1, v1 at the opposite one. They may pass
// 1, where the edge clamp set by allocate repeats the last texel.
void quad(float x0, float y0, float x1, float y1, float u1, float v1) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(u1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(u1, v1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, v1);
    glVertex2f(x0, y1);
    glEnd();
}

void pixel_projection(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel and the origin is that of the window, so quads take window coordinates
    // directly. This relies on the modelview matrix being the identity, which do_frame loads
    // beforehand.
    glOrtho(x, x + width, y, y + height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void allocate(GLuint texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and without them the texture would be
    // incomplete. The null pointer below reserves storage with undefined contents, so the texture
    // must be written before it is read.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

}  // namespace

// ---- [SECTION] Parameters and storage -------------------------------------------

BlurEffect::BlurEffect() : RectEffect({320, 240}, {640, 480}) {
    Gizmo& a = attributes();
    a.add_parameter(new FloatParameter(&a, kRadius, "Radius", 1, {8.0f}, {0.0f}, {256.0f}, 0.1f));
    a.add_parameter(new FloatParameter(&a, kStrength, "Strength", 1, {1.0f}, {0.0f}, {1.0f}, 0.01f));
}

BlurEffect::~BlurEffect() { release_gl(); }

PluginClass::ClassDescC* BlurEffect::descriptor() {
    static ClassDescFor<BlurEffect> desc({kClassTypeEffect, kBlurEffectId, super_class::kEffect, "Blur",
                                          "VLM Blur Effect", "res://BlurEffect.html", nullptr, true});
    return &desc;
}

void BlurEffect::copy(DataObject* other) {
    // The GL objects stay with their owner; the copy makes its own when it first draws.
    if (auto* from = dynamic_cast<BlurEffect*>(other)) copy_rect(*from);
}

// ---- [SECTION] GL objects ---------------------------------------------------------

void BlurEffect::release_gl() {
    // The small textures need no test here, because size_textures makes the framebuffer before
    // them.
    const bool any = gl_.framebuffer || gl_.copy ||
                     std::any_of(gl_.programs.begin(), gl_.programs.end(), [](uint32_t p) { return p != 0; });
    if (any && share_group_.can_delete()) {
        for (uint32_t program : gl_.programs)
            if (program) glDeleteProgram(program);
        if (gl_.framebuffer) glDeleteFramebuffers(1, &gl_.framebuffer);
        if (gl_.copy) glDeleteTextures(1, &gl_.copy);
        if (gl_.small[0]) glDeleteTextures(2, gl_.small);
    }
    // The names are dropped even when they could not be deleted, so that none is used again.
    gl_ = Gl{};
}

bool BlurEffect::usable() {
    if (unusable_) return false;
    if (!share_group_.holds()) {  // the names went with the windows that had them
        gl_ = Gl{};
        share_group_.made();
        const int version = epoxy_gl_version();
        // Version 2.1 reads as 21 and passes only with the extension; 1.5 fails either way, having
        // no core shaders; 3.0 and up include framebuffer objects.
        if (version < 20 || (version < 30 && !epoxy_has_gl_extension("GL_ARB_framebuffer_object"))) {
            debug_output("Blur: this OpenGL has no shaders or no framebuffer objects; the blur draws nothing.\n");
            unusable_ = true;
        }
    }
    return !unusable_;
}

uint32_t BlurEffect::program_for(int count) {
    // The count indexes 17 slots, so it must lie between 0 and 16. A program is built at its first
    // use and kept until the names are forgotten or released.
    uint32_t& program = gl_.programs[size_t(count)];
    if (program || unusable_) return program;
    const std::string source = pass_shader(count);
    const char* text = source.c_str();
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    const GLuint made = glCreateProgram();
    glAttachShader(made, shader);
    glLinkProgram(made);
    glDeleteShader(shader);  // goes with the program
    GLint linked = GL_FALSE;
    glGetProgramiv(made, GL_LINK_STATUS, &linked);
    if (!compiled || !linked) {
        char log[1024] = {};
        glGetProgramInfoLog(made, sizeof log, nullptr, log);
        glDeleteProgram(made);
        debug_output(std::string("Blur: the blur shader does not build; the blur draws nothing. ") + log + "\n");
        // One failed build turns off the whole effect, not just this count, so the compile is not
        // tried again every frame.
        unusable_ = true;
        return 0;
    }
    return program = made;
}

void BlurEffect::size_textures(int width, int height, int small_width, int small_height) {
    if (!gl_.framebuffer) glGenFramebuffers(1, &gl_.framebuffer);
    // Storage is allocated again only when the size changes, so a rectangle that stays put costs
    // nothing here. Allocating leaves another texture bound, so the caller has to bind the one it
    // wants afterwards.
    if (!gl_.copy || width != gl_.copy_width || height != gl_.copy_height) {
        if (!gl_.copy) glGenTextures(1, &gl_.copy);
        allocate(gl_.copy, width, height);
        gl_.copy_width = width;
        gl_.copy_height = height;
    }
    if (!gl_.small[0] || small_width != gl_.small_width || small_height != gl_.small_height) {
        if (!gl_.small[0]) glGenTextures(2, gl_.small);
        for (GLuint texture : gl_.small) allocate(texture, small_width, small_height);
        gl_.small_width = small_width;
        gl_.small_height = small_height;
    }
}

// ---- [SECTION] Drawing ------------------------------------------------------------

void BlurEffect::run_pass(uint32_t source, uint32_t target, const BlurKernel& kernel, float step_x, float step_y) {
    // Expects the effect's framebuffer to be bound and the viewport set to the small size. Source
    // and target must differ, since sampling a texture while drawing into it is undefined.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glBindTexture(GL_TEXTURE_2D, source);
    // Samples wider apart than a texel read a mipmap level of about their
    // spacing, so that no texel between them is skipped.
    const bool mipmap = kernel.spacing > 1.0f;
    // Done in each pass that needs it, because the source has usually just been drawn to and its
    // lower levels are out of date.
    if (mipmap) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    const GLuint program = program_for(kernel.count);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "source"), 0);
    glUniform2f(glGetUniformLocation(program, "step"), step_x, step_y);
    glUniform1f(glGetUniformLocation(program, "center"), kernel.center);
    glUniform1fv(glGetUniformLocation(program, "offsets"), kernel.count, kernel.offsets.data());
    glUniform1fv(glGetUniformLocation(program, "weights"), kernel.count, kernel.weights.data());
    // The quad draws one texel per pixel, so the base level is 0 and the bias alone picks the
    // level. A spacing of 4 gives 2, where one texel covers 4x4.
    glUniform1f(glGetUniformLocation(program, "lod_bias"), mipmap ? std::log2(kernel.spacing) : 0.0f);
    quad(0, 0, float(gl_.small_width), float(gl_.small_height), 1, 1);
}

void BlurEffect::do_frame(int32_t time, DeviceContext* devices, TimeContext*) {
    const bool has_area = update_box(time);
    Gizmo& a = attributes();
    const float radius = float_of(a, kRadius).value_at(time)[0];
    const float strength = std::min(float_of(a, kStrength).value_at(time)[0], 1.0f);
    // The negated comparisons stop on NaN as well as on zero.
    if (!has_area || !(radius > 0.0f) || !(strength > 0.0f)) return;

    Viewport* viewport = project_onto_box(devices);
    if (!viewport) return;
    // The rectangle in pixels of the render target: the scissor the
    // projection set (clipped to the document), kept inside the GL viewport.
    GLint scissor[4], view[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_VIEWPORT, view);
    const int x0 = std::max(scissor[0], view[0]), y0 = std::max(scissor[1], view[1]);
    // Intersects the two boxes. A scissor from 600 with width 200 in a viewport from 0 to 640
    // gives x0 = 600 and width = min(800, 640) - 600 = 40. No overlap gives zero or less, and the
    // method returns.
    const int width = std::min(scissor[0] + scissor[2], view[0] + view[2]) - x0;
    const int height = std::min(scissor[1] + scissor[3], view[1] + view[3]) - y0;
    if (width <= 0 || height <= 0) return;
    const Vector2 reach = viewport->delta_layout_to_client({radius, radius});
    // Each axis has its own reach, as the layout may be scaled differently in x and y. A flipped
    // axis would give a negative delta, hence the absolute values.
    const BlurPlan plan = plan_blur(std::fabs(reach.x), std::fabs(reach.y));
    const BlurKernel along_x = make_blur_kernel(plan.reach_x);
    const BlurKernel along_y = make_blur_kernel(plan.reach_y);
    if (plan.factor == 1 && along_x.count == 0 && along_y.count == 0) return;  // under half a pixel
    // Must come before program_for, which would otherwise hand out cached names from a share group
    // that is gone.
    if (!usable()) return;
    // Programs are built before any state is pushed or any pixel touched, so a failed build leaves
    // the target as it was. No early return may be added after the push below without undoing it.
    for (const BlurKernel* kernel : {&along_x, &along_y})
        if (kernel->count > 0 && !program_for(kernel->count)) return;
    const int f = plan.factor;
    // Rounded up so that the last pixels are covered: width 101 with factor 4 gives 26 texels,
    // which stand for 104 pixels.
    const int small_width = (width + f - 1) / f, small_height = (height + f - 1) / f;

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT |
                 GL_VIEWPORT_BIT);
    GLint previous_program = 0, draw_framebuffer = 0, read_framebuffer = 0;
    // glPushAttrib saves neither the program nor the framebuffer bindings, so these are kept by
    // hand. Draw and read are kept apart because they may differ.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous_program);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The scissor box is in the target's coordinates and would cut off parts of the off-screen
    // passes; it is switched on again for the final quad.
    for (GLenum off : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_CULL_FACE, GL_LIGHTING, GL_FOG, GL_SCISSOR_TEST})
        glDisable(off);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    size_textures(width, height, small_width, small_height);

    // The rectangle as drawn so far, then (for wide blurs) shrunk by the
    // factor: the mipmap level log2(f) averages f x f pixels.
    glBindTexture(GL_TEXTURE_2D, gl_.copy);
    // Reads from the caller's framebuffer, so it has to happen before the effect's own is bound.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x0, y0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, gl_.framebuffer);
    pixel_projection(0, 0, small_width, small_height);
    GLuint current = gl_.copy;
    if (f > 1) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl_.small[0], 0);
        glUseProgram(0);
        // Spreads f texels over each pixel, which makes GL choose level log2(f). With width 101
        // and f = 4 the right edge is 104 / 101, just past the texture, where the clamp holds the
        // last column.
        quad(0, 0, float(small_width), float(small_height), float(small_width * f) / float(width),
             float(small_height * f) / float(height));
        current = gl_.small[0];
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    // Never returns its argument, so no pass reads its own target. With f = 1 the path is copy,
    // small[0], small[1]; with f > 1 it is small[0], small[1], small[0].
    auto other = [&](GLuint texture) { return texture == gl_.small[0] ? gl_.small[1] : gl_.small[0]; };
    if (along_x.count > 0) {
        run_pass(current, other(current), along_x, 1.0f / float(small_width), 0.0f);
        current = other(current);
    }
    if (along_y.count > 0) {
        run_pass(current, other(current), along_y, 0.0f, 1.0f / float(small_height));
        current = other(current);
    }

    // Back over the rectangle, enlarged, as opaque as the strength.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_framebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_framebuffer));
    pixel_projection(view[0], view[1], view[2], view[3]);
    glUseProgram(0);
    glEnable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, current);
    // This texture may have been a mipmapped source in the first pass and a target in the second.
    // It would then still have the mipmap filter, with lower levels from before it was redrawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, strength);
    glEnable(GL_BLEND);
    // With a texture alpha of 1, a strength of 0.25 and a blurred 0.8 over 0.4 give 0.2 + 0.3 =
    // 0.5.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);  // the target's alpha stays
    // Undoes the rounding up of the small size: for width 101 and factor 4 the right edge is 101 /
    // 104, so the picture returns at its original scale without a shift.
    quad(float(x0), float(y0), float(x0 + width), float(y0 + height),
         float(width) / float(f * small_width), float(height) / float(f * small_height));

    glUseProgram(GLuint(previous_program));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Comes last because it also restores the matrix mode, which the two pops above have to set
    // for themselves.
    glPopAttrib();
}

}  // namespace vistrada::modules
