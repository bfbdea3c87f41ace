/*
 * Turns the scene's stored states, textures, lights and geometry into fixed-function OpenGL calls.
 * QueryCapabilities must run first with a context current: it reads the driver's limits, counts
 * this renderer as holding a context and installs the shared buffer and draw interfaces. The state
 * setters translate stored numbers through lookup tables, and BeginGeometry and EndGeometry
 * bracket a draw, with the model matrix pushed on top of the view that SetUpCameraView multiplies
 * in. GL itself carries the state between calls, so what a setter leaves behind holds until
 * another call changes it.
 */
#include "scene_player/kyr_opengl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/core/host_context.h"
#include "scene/states/kyr_alpha_state.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/states/kyr_dither_state.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/geometry/kyr_geometry.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/states/kyr_polygon_offset_state.h"
#include "scene/states/kyr_shade_state.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/textures/kyr_texture.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/states/kyr_vertex_color_state.h"
#include "scene/states/kyr_wireframe_state.h"
#include "scene/states/kyr_z_buffer_state.h"
#include "scene_player/gl_scene_apis.h"

namespace vistrada {

// ---- Capabilities ----------------------------------------------------------

bool GLVersionAtLeast(const char* version, int a, int b, int c) {
    // The version string must start with its number; missing parts stay 0, so "2.1" reads as
    // 2.1.0. A null string or one that starts with text fails. The first differing part decides:
    // 2.1 passes a demand for 1.3 on the major number alone.
    int major = 0, minor = 0, release = 0;
    if (!version || std::sscanf(version, "%d.%d.%d", &major, &minor, &release) < 1) return false;
    if (major != a) return major > a;
    if (minor != b) return minor > b;
    return release >= c;
}

// Accepts the name only as a whole word between spaces or the ends of the list. GL_EXT_texture is
// not found in GL_EXT_texture3D, because the character after the match is 3; the search then goes
// on one character further.
bool HasGLExtension(const char* extensions, std::string_view name) {
    if (!extensions || name.empty()) return false;
    const std::string_view list(extensions);
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        const bool starts_word = at == 0 || list[at - 1] == ' ';
        const size_t end = at + name.size();
        if (starts_word && (end == list.size() || list[end] == ' ')) return true;
    }
    return false;
}

KyrOpenGLCapabilities DetectOpenGLCapabilities(const char* version, const char* extensions, int32_t max_texture_units,
                                               int32_t stencil_bits) {
    auto at_least = [&](int a, int b, int c, std::string_view extension) {
        return GLVersionAtLeast(version, a, b, c) || HasGLExtension(extensions, extension);
    };
    KyrOpenGLCapabilities found;
    KyrRendererCapabilities& caps = found.base;
    caps.multitexture = at_least(1, 3, 0, "GL_ARB_multitexture");
    // The driver's count is held to 1 to 4 units, so 8 becomes 4 and 0 becomes 1; without
    // multitexture it is 1 whatever the driver says.
    found.texture_units = caps.multitexture ? std::clamp(max_texture_units, 1, 4) : 1;
    caps.separate_specular = at_least(1, 2, 0, "GL_EXT_separate_specular_color");
    caps.border_clamp = at_least(1, 3, 0, "GL_ARB_texture_border_clamp");
    caps.env_add = at_least(1, 3, 0, "GL_ARB_texture_env_add");
    caps.env_combine = at_least(1, 3, 0, "GL_ARB_texture_env_combine");
    caps.env_dot3 = caps.env_combine && at_least(1, 3, 0, "GL_ARB_texture_env_dot3");
    caps.bump_capable = caps.env_combine && caps.env_dot3 && found.texture_units > 1;
    caps.has_stencil = stencil_bits > 0;
    caps.blend_color = caps.has_stencil && HasGLExtension(extensions, "GL_EXT_blend_color");
    caps.pixel_program_level = HasGLExtension(extensions, "GL_ARB_fragment_program") ? 10 : 0;
    caps.vertex_program_level = HasGLExtension(extensions, "GL_ARB_vertex_program") ? 9 : 0;
    found.buffer_objects = HasGLExtension(extensions, "GL_ARB_vertex_buffer_object");
    return found;
}

// ---- Lookup tables ---------------------------------------------------------

namespace {

// In these tables the position comes from a value stored in the scene, so entries must not be
// reordered or dropped: a stored 3 in kCompare means GL_LEQUAL.
constexpr GLenum kCompare[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum kBlendEquation[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
constexpr GLenum kBlendSource[] = {
    GL_ZERO,           GL_ONE,           GL_SRC_COLOR,      GL_ONE_MINUS_SRC_COLOR,     GL_DST_COLOR,
    GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,          GL_ONE_MINUS_DST_ALPHA,
    GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA,
    GL_SRC_ALPHA_SATURATE};
// The destination factors are the source factors but the last.
constexpr std::span<const GLenum> kBlendDestination(kBlendSource, 14);
constexpr GLenum kFrontFace[] = {GL_CCW, GL_CW};
constexpr GLenum kCullFace[] = {GL_FRONT, GL_BACK};
constexpr GLenum kFogMode[] = {GL_LINEAR, GL_EXP, GL_EXP2};
constexpr GLenum kHint[] = {GL_FASTEST, GL_NICEST};
constexpr GLenum kShadeModel[] = {GL_FLAT, GL_SMOOTH};
constexpr GLenum kColorMaterialMode[] = {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};
constexpr GLenum kColorMaterialFace[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
constexpr GLenum kApplyMode[] = {GL_REPLACE, GL_DECAL, GL_MODULATE, GL_BLEND, GL_ADD, GL_COMBINE};
constexpr GLenum kCombineFunction[] = {GL_REPLACE,  GL_MODULATE,   GL_ADD,         GL_ADD_SIGNED,
                                       GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB_EXT, GL_DOT3_RGBA_EXT};
constexpr GLenum kCombineSource[] = {GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR, GL_PREVIOUS};
constexpr GLenum kCombineOperand[] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
constexpr float kCombineScale[] = {1.0f, 2.0f, 4.0f};
// Entries 0 to 2 serve the plain filter and later ones the mipmap modes, read at the mode plus 2:
// mode 3 takes entry 5, GL_NEAREST_MIPMAP_NEAREST.
constexpr GLenum kTextureFilter[] = {GL_NEAREST,
                                     GL_LINEAR,
                                     GL_NEAREST,
                                     GL_NEAREST,
                                     GL_LINEAR,
                                     GL_NEAREST_MIPMAP_NEAREST,
                                     GL_NEAREST_MIPMAP_LINEAR,
                                     GL_LINEAR_MIPMAP_NEAREST,
                                     GL_LINEAR_MIPMAP_LINEAR};

// A table entry for a stored enumeration; none for a value outside the table
// (a damaged or hostile scene), which leaves the GL state as it is.
template <class T>
std::optional<T> Lookup(std::span<const T> table, int32_t index) {
    if (index < 0 || size_t(index) >= table.size()) return std::nullopt;
    return table[size_t(index)];
}

template <class T, size_t N>
std::optional<T> Lookup(const T (&table)[N], int32_t index) {
    return Lookup(std::span<const T>(table, N), index);
}

void EnableIf(GLenum capability, bool enabled) {
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

void SetColor4(GLenum light, GLenum name, const KyrColorRGB& c, float alpha, float scale = 1.0f) {
    const GLfloat value[4] = {c.r * scale, c.g * scale, c.b * scale, alpha};
    glLightfv(light, name, value);
}

// Renderers that found a context: only then may cameras and renderers call
// the graphics library (a scene loaded by a command without a window has
// cameras too).
int32_t g_renderers_with_context = 0;

}  // namespace

bool KyrOpenGLRenderer::HasCurrentContext() { return g_renderers_with_context > 0; }

// ---- The renderer ----------------------------------------------------------

KyrOpenGLRenderer::KyrOpenGLRenderer(int32_t width, int32_t height) : KyrRenderer(width, height) {}

KyrOpenGLRenderer::~KyrOpenGLRenderer() {
    // A renderer that never ran QueryCapabilities was not counted, so it must not lower the count
    // or remove interfaces others still use.
    if (!has_context_) return;
    if (--g_renderers_with_context == 0) {
        // The last renderer takes its graphics interfaces with it.
        KyrSmartDataContainer::SetVertexBufferApi(nullptr);
        KyrEffectDrawApi::Install(nullptr);
    }
}

// Needs a current context. The result says whether buffer objects are in use, not whether the
// query worked.
bool KyrOpenGLRenderer::QueryCapabilities() {
    // GL leaves these values alone when it refuses a query, so a refusal means one unit and no
    // stencil.
    GLint units = 1;
    GLint stencil_bits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Left pending, that error would show up later in the vertex buffers' HasError as a failure of
    // theirs.
    glGetError();  // a core context refuses the legacy queries; the defaults stand
    // Must come before the interfaces are installed, since it sets buffer_objects_, which decides
    // between the GL buffer interface and null.
    SetCapabilities(DetectOpenGLCapabilities(version, extensions, units, stencil_bits));
    // Counts this renderer once however often the capabilities are queried, to match the single
    // decrement in the destructor.
    if (!has_context_) {
        has_context_ = true;
        ++g_renderers_with_context;
    }
    KyrSmartDataContainer::SetVertexBufferApi(buffer_objects_ ? &GlVertexBufferApi() : nullptr);
    KyrEffectDrawApi::Install(&GlEffectDrawApi());
    return buffer_objects_;
}

void KyrOpenGLRenderer::SetCapabilities(const KyrOpenGLCapabilities& capabilities) {
    capabilities_ = capabilities.base;
    texture_unit_count_ = capabilities.texture_units;
    buffer_objects_ = capabilities.buffer_objects;
}

void KyrOpenGLRenderer::EnableVertexArrays() { glEnableClientState(GL_VERTEX_ARRAY); }

void KyrOpenGLRenderer::ApplyDefaultStates() {
    if (GetStateOverride()) return;
    KyrRenderer::ApplyDefaultStates();
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // GL starts with a dim grey scene ambient of 0.2; black leaves ambient light to the scene's
    // own lights.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glDisable(GL_LINE_STIPPLE);
    // Model matrices may scale, which changes the length of normals and so the brightness; GL
    // brings them back to unit length after the transform.
    glEnable(GL_NORMALIZE);
}

void KyrOpenGLRenderer::SetBackgroundColor(const KyrColorRGB& color) {
    KyrRenderer::SetBackgroundColor(color);
    glClearColor(color.r, color.g, color.b, 1.0f);
}

// ---- Clears ----

void KyrOpenGLRenderer::Clear(uint32_t bits, int32_t x, int32_t y, int32_t width, int32_t height) {
    // glClear ignores the viewport but obeys the scissor box and the write masks, so the rectangle
    // is set as a scissor and the depth and stencil masks are opened when those buffers are
    // cleared.
    glDisable(GL_DITHER);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    // SetZBufferState may have closed the depth mask, and a depth clear would then do nothing. The
    // depth test and mask stay on afterwards, until a later state changes them.
    if (bits & GL_DEPTH_BUFFER_BIT) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    if (bits & GL_STENCIL_BUFFER_BIT) glStencilMask(~0u);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DITHER);
}

namespace {
constexpr uint32_t kAllBuffers = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
}

void KyrOpenGLRenderer::ClearBuffers() { Clear(kAllBuffers, 0, 0, GetWidth(), GetHeight()); }
void KyrOpenGLRenderer::ClearBackBuffer() { Clear(GL_COLOR_BUFFER_BIT, 0, 0, GetWidth(), GetHeight()); }
void KyrOpenGLRenderer::ClearZBuffer() { Clear(GL_DEPTH_BUFFER_BIT, 0, 0, GetWidth(), GetHeight()); }
void KyrOpenGLRenderer::ClearStencilBuffer() { Clear(GL_STENCIL_BUFFER_BIT, 0, 0, GetWidth(), GetHeight()); }
void KyrOpenGLRenderer::ClearBuffers(int32_t x, int32_t y, int32_t w, int32_t h) { Clear(kAllBuffers, x, y, w, h); }
void KyrOpenGLRenderer::ClearBackBuffer(int32_t x, int32_t y, int32_t w, int32_t h) {
    Clear(GL_COLOR_BUFFER_BIT, x, y, w, h);
}
void KyrOpenGLRenderer::ClearZBuffer(int32_t x, int32_t y, int32_t w, int32_t h) {
    Clear(GL_DEPTH_BUFFER_BIT, x, y, w, h);
}
void KyrOpenGLRenderer::ClearStencilBuffer(int32_t x, int32_t y, int32_t w, int32_t h) {
    Clear(GL_STENCIL_BUFFER_BIT, x, y, w, h);
}

// ---- States ----

void KyrOpenGLRenderer::SetAlphaState(KyrRenderState* state) {
    // As in the setters below, except those for textures and effect files, a null state changes
    // nothing. The cast is unchecked, so the caller must pass the kind the method is named for.
    auto* alpha = static_cast<KyrAlphaState*>(state);
    if (!alpha) return;
    const auto function = Lookup(kCompare, alpha->test_func);
    if (alpha->test && function) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(*function, alpha->test_ref);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}

void KyrOpenGLRenderer::SetBlendingState(KyrRenderState* state) {
    auto* blending = static_cast<KyrBlendingState*>(state);
    if (!blending) return;
    if (!blending->enabled) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (const auto equation = Lookup(kBlendEquation, blending->equation)) glBlendEquation(*equation);
    const auto source = Lookup(kBlendSource, blending->src_func);
    const auto destination = Lookup(kBlendDestination, blending->dst_func);
    if (source && destination) glBlendFunc(*source, *destination);
    if (capabilities_.blend_color)
        glBlendColor(blending->color.r, blending->color.g, blending->color.b, blending->alpha);
}

void KyrOpenGLRenderer::SetCullState(KyrRenderState* state) {
    auto* cull = static_cast<KyrCullState*>(state);
    if (!cull) return;
    EnableIf(GL_CULL_FACE, cull->enabled);
    if (const auto front = Lookup(kFrontFace, cull->front_face)) glFrontFace(*front);
    if (const auto face = Lookup(kCullFace, cull->cull_face)) {
        // A mirrored image turns every face around.
        glCullFace(mirrored_pass ? (*face == GL_BACK ? GL_FRONT : GL_BACK) : *face);
    }
}

void KyrOpenGLRenderer::SetDitherState(KyrRenderState* state) {
    if (auto* dither = static_cast<KyrDitherState*>(state)) EnableIf(GL_DITHER, dither->enabled);
}

void KyrOpenGLRenderer::SetFogState(KyrRenderState* state) {
    auto* fog = static_cast<KyrFogState*>(state);
    if (!fog) return;
    if (!fog->enabled) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogf(GL_FOG_START, fog->start);
    glFogf(GL_FOG_END, fog->end);
    const GLfloat color[4] = {fog->color.r, fog->color.g, fog->color.b, 1.0f};
    glFogfv(GL_FOG_COLOR, color);
    // GL refuses a negative density.
    glFogf(GL_FOG_DENSITY, std::max(fog->density, 0.0f));
    if (const auto mode = Lookup(kFogMode, fog->density_func)) glFogi(GL_FOG_MODE, GLint(*mode));
    if (const auto hint = Lookup(kHint, fog->apply_func)) glHint(GL_FOG_HINT, *hint);
}

void KyrOpenGLRenderer::SetLightState(KyrRenderState* state) {
    auto* lights = static_cast<KyrLightState*>(state);
    if (!lights) return;
    // A first look through the slots finds whether a light is on at all. With none, or in a pass
    // without lighting, GL lighting goes off and surfaces show their plain vertex colours.
    bool any_on = false;
    for (int32_t i = 0; i < KyrLightState::kSlots; ++i)
        if (KyrLight* light = lights->GetLight(i); light && light->light_on) any_on = true;
    if (lighting_pass == LIGHTING_NONE || !any_on) {
        glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    const bool no_ambient_diffuse = lighting_pass == LIGHTING_NO_AMBIENT_DIFFUSE;
    const bool no_specular = lighting_pass == LIGHTING_NO_SPECULAR;
    bool separate_specular = false;
    for (int32_t i = 0; i < KyrLightState::kSlots; ++i) {
        const GLenum id = GLenum(GL_LIGHT0 + i);
        KyrLight* light = lights->GetLight(i);
        if (!light || !light->light_on) {
            // Empty and switched-off slots are disabled by name, or a light from an earlier state
            // would go on shining there.
            glDisable(id);
            continue;
        }
        const int32_t kind = light->GetLightType();
        if (kind == KyrLight::AMBIENT) {
            // Ambient light is a property of GL's light model, not of a single light, so its slot
            // stays dark. With several ambient lights on, the last slot's colour wins.
            const GLfloat ambient[4] = {light->ambient.r, light->ambient.g, light->ambient.b, 1.0f};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glDisable(id);
            continue;
        }
        // GL moves light positions and spot directions by the modelview matrix of the moment, so
        // the camera's view must be loaded and no object's matrix multiplied in yet.
        glEnable(id);
        const KyrColorRGB black;
        // Intensity scales the diffuse colour alone: 0.8 at intensity 0.5 gives 0.4, while ambient
        // and specular go in as stored. The pass flags black out whichever part that pass must not
        // add.
        SetColor4(id, GL_AMBIENT, no_ambient_diffuse ? black : light->ambient, 1.0f);
        SetColor4(id, GL_DIFFUSE, no_ambient_diffuse ? black : light->diffuse, 1.0f,
                  no_ambient_diffuse ? 1.0f : light->intensity);
        SetColor4(id, GL_SPECULAR, no_specular ? black : light->specular, 1.0f);
        const bool attenuates = light->attenuate_enabled;
        // GL divides the light by constant + linear * distance + quadratic * distance squared, so
        // 1, 0, 0 means no fall-off. With 1, 0.5, 0 a point 2 units away gets 1 / (1 + 1), or
        // half. Negative values are cut to 0, as GL refuses them.
        glLightf(id, GL_CONSTANT_ATTENUATION, attenuates ? std::max(light->constant_attenuation, 0.0f) : 1.0f);
        glLightf(id, GL_LINEAR_ATTENUATION, attenuates ? std::max(light->linear_attenuation, 0.0f) : 0.0f);
        glLightf(id, GL_QUADRATIC_ATTENUATION, attenuates ? std::max(light->quadratic_attenuation, 0.0f) : 0.0f);
        if (kind == KyrLight::DIRECTIONAL) {
            // A last component of 0 marks a light at infinity, and GL wants the way towards it, so
            // a direction of (0, 0, -1) is passed as (0, 0, 1).
            const KyrVector3f& d = static_cast<KyrDirectionalLight*>(light)->direction;
            const GLfloat position[4] = {-d.x, -d.y, -d.z, 0.0f};
            glLightfv(id, GL_POSITION, position);
        } else {
            const KyrVector3f& p = static_cast<KyrPointLight*>(light)->location;
            const GLfloat position[4] = {p.x, p.y, p.z, 1.0f};
            glLightfv(id, GL_POSITION, position);
        }
        if (kind == KyrLight::SPOT) {
            const auto* spot = static_cast<KyrSpotLight*>(light);
            const GLfloat direction[3] = {spot->direction.x, spot->direction.y, spot->direction.z};
            // GL takes cut-offs of 0 to 90 degrees and exponents of 0 to 128.
            glLightf(id, GL_SPOT_CUTOFF, std::clamp(spot->angle, 0.0f, 90.0f));
            glLightfv(id, GL_SPOT_DIRECTION, direction);
            // The stored exponent runs from 0 to 1: 0.5 becomes 64, and values above 1 stop at
            // 128.
            glLightf(id, GL_SPOT_EXPONENT, std::clamp(spot->exponent * 128.0f, 0.0f, 128.0f));
        } else {
            // A cut-off of 180 makes the light shine all round; the reset is needed because the
            // slot may have held a spot light before.
            const GLfloat down[3] = {0.0f, 0.0f, -1.0f};
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            glLightfv(id, GL_SPOT_DIRECTION, down);
            glLightf(id, GL_SPOT_EXPONENT, 0.0f);
        }
        separate_specular = separate_specular || light->specular_after_texture;
    }
    if (capabilities_.separate_specular)
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, separate_specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
}

void KyrOpenGLRenderer::SetMaterialState(KyrRenderState* state) {
    auto* material = static_cast<KyrMaterialState*>(state);
    if (!material) return;
    auto set = [&](GLenum name, const KyrColorRGB& c, float alpha) {
        const GLfloat value[4] = {c.r, c.g, c.b, alpha};
        glMaterialfv(GL_FRONT, name, value);
    };
    set(GL_EMISSION, material->emissive, 1.0f);
    set(GL_AMBIENT, material->ambient, material->alpha);
    set(GL_DIFFUSE, material->diffuse, material->alpha);
    set(GL_SPECULAR, material->specular, material->alpha);
    // Stored from 0 to 1 and spread over GL's 0 to 128: 0.25 becomes 32.
    glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(material->shininess * 128.0f, 0.0f, 128.0f));
}

void KyrOpenGLRenderer::SetPolygonOffsetState(KyrRenderState* state) {
    auto* offset = static_cast<KyrPolygonOffsetState*>(state);
    if (!offset) return;
    EnableIf(GL_POLYGON_OFFSET_FILL, offset->fill_enabled);
    EnableIf(GL_POLYGON_OFFSET_LINE, offset->line_enabled);
    EnableIf(GL_POLYGON_OFFSET_POINT, offset->point_enabled);
    if (offset->fill_enabled || offset->line_enabled || offset->point_enabled)
        glPolygonOffset(offset->scale, offset->bias);
}

void KyrOpenGLRenderer::SetShadeState(KyrRenderState* state) {
    auto* shade = static_cast<KyrShadeState*>(state);
    if (!shade) return;
    if (const auto mode = Lookup(kShadeModel, shade->mode)) glShadeModel(*mode);
}

void KyrOpenGLRenderer::SetVertexColorState(KyrRenderState* state) {
    auto* colors = static_cast<KyrVertexColorState*>(state);
    if (!colors) return;
    const auto face = Lookup(kColorMaterialFace, colors->face);
    const auto mode = Lookup(kColorMaterialMode, colors->mode);
    if (colors->enabled && face && mode) {
        // The face and mode go in before the switch: once on, the named material colour follows
        // the current vertex colour at once, and an old mode would overwrite the wrong one.
        glColorMaterial(*face, *mode);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
}

void KyrOpenGLRenderer::SetWireframeState(KyrRenderState* state) {
    if (auto* wireframe = static_cast<KyrWireframeState*>(state))
        glPolygonMode(GL_FRONT_AND_BACK, wireframe->enabled ? GL_LINE : GL_FILL);
}

void KyrOpenGLRenderer::SetZBufferState(KyrRenderState* state) {
    auto* zbuffer = static_cast<KyrZBufferState*>(state);
    if (!zbuffer) return;
    const auto function = Lookup(kCompare, zbuffer->compare_func);
    if (zbuffer->enabled && function) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(*function);
    } else {
        // Clear switches the depth test on by itself; with GL_ALWAYS it then rejects nothing until
        // a state sets a comparison.
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
    }
    glDepthMask(zbuffer->write ? GL_TRUE : GL_FALSE);
}

// An effect-file state is usable only when an effect-file importer provided
// its effect; none is carried, so the pass loop never starts.
void KyrOpenGLRenderer::SetCgFXState(KyrRenderState*) { multi_pass_state_ = nullptr; }

// ---- Textures ----

void KyrOpenGLRenderer::SelectActiveUnit(int32_t unit) {
    if (texture_unit_count_ > 1) glActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void KyrOpenGLRenderer::SelectClientUnit(int32_t unit) {
    if (texture_unit_count_ > 1) glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void KyrOpenGLRenderer::DisableTextureUnit(int32_t unit) {
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    if (!IsTextureUnitReserved(unit)) glDisable(GL_TEXTURE_2D);
}

void KyrOpenGLRenderer::SetTextureState(KyrRenderState* state) {
    auto* textures = static_cast<KyrTextureState*>(state);
    const int32_t units = std::max(texture_unit_count_, 1);
    // Here a null or empty state does act: it turns texturing off on the units, so the last
    // object's textures do not carry over.
    if (!textures || textures->GetTextureCount() == 0) {
        for (int32_t unit = 0; unit < units; ++unit) {
            SelectActiveUnit(unit);
            DisableTextureUnit(unit);
        }
        SelectActiveUnit(0);
        return;
    }
    for (int32_t unit = 0; unit < units; ++unit) {
        SelectActiveUnit(unit);
        KyrTexture* texture = unit < KyrRenderer::kMaxTextureUnits ? textures->GetTexture(unit) : nullptr;
        if (texture)
            ApplyTexture(unit, *texture);
        else
            DisableTextureUnit(unit);
    }
    SelectActiveUnit(0);
}

void KyrOpenGLRenderer::ApplyTexture(int32_t unit, KyrTexture& texture) {
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    // The framework's image importers bind on the current context.
    KyrImage* image = texture.GetImage();
    if (!image || image->BindForDrawing(nullptr, 0) != 0) {
        DisableTextureUnit(unit);
        return;
    }
    // Binding the image may have switched on a 3D or cube target, so the kind is read back from
    // GL, in the order in which GL lets one enabled target override another.
    const GLenum target = glIsEnabled(GL_TEXTURE_CUBE_MAP) ? GL_TEXTURE_CUBE_MAP
                          : glIsEnabled(GL_TEXTURE_3D)     ? GL_TEXTURE_3D
                                                           : GL_TEXTURE_2D;
    // The first of each pair is for S and the second for T: mode 1 clamps S and repeats T.
    static constexpr GLenum kWrap[4][2] = {
        {GL_CLAMP, GL_CLAMP}, {GL_CLAMP, GL_REPEAT}, {GL_REPEAT, GL_CLAMP}, {GL_REPEAT, GL_REPEAT}};
    if (texture.uv_mode >= 0 && texture.uv_mode < 4) {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(kWrap[texture.uv_mode][0]));
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(kWrap[texture.uv_mode][1]));
    } else if (texture.uv_mode == KyrTexture::CLAMP_BORDER_S_CLAMP_BORDER_T) {
        const GLint wrap = capabilities_.border_clamp ? GL_CLAMP_TO_BORDER : GL_CLAMP;
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    }
    // Mipmap modes take the entries after the three plain ones; the
    // magnification filter can only be nearest or linear, so mipmap modes
    // magnify with the texture's own filter.
    const bool mipmapped = texture.mipmap > KyrTexture::MIPMAP_NONE;
    const auto min_filter = Lookup(kTextureFilter, mipmapped ? texture.mipmap + 2 : texture.filter);
    const auto mag_filter = Lookup(kTextureFilter, texture.filter == KyrTexture::FILTER_LINEAR ? 1 : 0);
    if (min_filter) {
        const bool needs_levels = *min_filter != GL_NEAREST && *min_filter != GL_LINEAR;
        GLint level_one_width = 0;
        if (needs_levels) glGetTexLevelParameteriv(target, 1, GL_TEXTURE_WIDTH, &level_one_width);
        // The importers make one level: a mipmapped filter without levels
        // would leave the texture incomplete.
        if (needs_levels && level_one_width == 0 && target == GL_TEXTURE_2D) glGenerateMipmap(target);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(*min_filter));
    }
    if (mag_filter) glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(*mag_filter));
    const GLfloat border[4] = {texture.border_color.r, texture.border_color.g, texture.border_color.b, 0.0f};
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
    if (const auto hint = Lookup(kHint, texture.correction)) glHint(GL_PERSPECTIVE_CORRECTION_HINT, *hint);

    if (texture.apply == KyrTexture::APPLY_ADD) {
        if (capabilities_.env_add)
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
        else
            glDisable(target);
    } else if (texture.apply == KyrTexture::APPLY_COMBINE) {
        if (!ApplyTextureCombine(target, texture)) glDisable(target);
    } else if (const auto mode = Lookup(kApplyMode, texture.apply)) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(*mode));
    }
    const GLfloat blend[4] = {texture.blend_color.r, texture.blend_color.g, texture.blend_color.b, 0.0f};
    // This colour serves both GL_BLEND and the GL_CONSTANT source of the combiner.
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, blend);

    // Generated coordinates override the texture coordinate array, so a unit that last drew a
    // sphere map must have them turned off here.
    if (texture.envmap == KyrTexture::ENVMAP_NONE) {
        glDisable(GL_TEXTURE_GEN_Q);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    } else if (texture.envmap == KyrTexture::ENVMAP_SPHERE) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
}

bool KyrOpenGLRenderer::ApplyTextureCombine(uint32_t, const KyrTexture& texture) {
    if (!capabilities_.env_combine) return false;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    const auto is_dot3 = [](int32_t f) {
        return f == KyrTexture::COMBINE_DOT3_RGB || f == KyrTexture::COMBINE_DOT3_RGBA;
    };
    // GL takes no dot product as the alpha function; the RGBA form is chosen through the RGB
    // function and fills alpha too.
    if (is_dot3(texture.combine_function_alpha)) return false;
    if (is_dot3(texture.combine_function_rgb) && !capabilities_.env_dot3) return false;
    const auto rgb = Lookup(kCombineFunction, texture.combine_function_rgb);
    const auto alpha = Lookup(kCombineFunction, texture.combine_function_alpha);
    const auto rgb_scale = Lookup(kCombineScale, texture.combine_scale_rgb);
    const auto alpha_scale = Lookup(kCombineScale, texture.combine_scale_alpha);
    // All four are looked up before the first of them is set, so a bad value cannot leave the
    // functions half changed.
    if (!rgb || !alpha || !rgb_scale || !alpha_scale) return false;
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(*rgb));
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GLint(*alpha));
    static constexpr GLenum kSourceNames[6] = {GL_SOURCE0_RGB,   GL_SOURCE1_RGB,   GL_SOURCE2_RGB,
                                               GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
    static constexpr GLenum kOperandNames[6] = {GL_OPERAND0_RGB,   GL_OPERAND1_RGB,   GL_OPERAND2_RGB,
                                                GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    // Slots 0 to 2 are the colour arguments and 3 to 5 the alpha ones, so i = 4 sets
    // GL_SOURCE1_ALPHA. A bad value skips just that setting, which keeps its earlier value.
    for (int i = 0; i < 6; ++i) {
        if (const auto source = Lookup(kCombineSource, texture.combine_source[i]))
            glTexEnvi(GL_TEXTURE_ENV, kSourceNames[i], GLint(*source));
        if (const auto operand = Lookup(kCombineOperand, texture.combine_operand[i]))
            glTexEnvi(GL_TEXTURE_ENV, kOperandNames[i], GLint(*operand));
    }
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, *rgb_scale);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, *alpha_scale);
    return true;
}

void KyrOpenGLRenderer::ReleaseTexture(KyrTexture* texture) {
    // A slot of 0 means no GL texture is held. It is set back to 0 after the delete, so a second
    // release does nothing and the name, which GL may hand out again, is not deleted twice.
    if (!texture || texture->renderer_slot == 0 || !HasCurrentContext()) return;
    const GLuint name = texture->renderer_slot;
    glDeleteTextures(1, &name);
    texture->renderer_slot = 0;
}

// ---- Programs ----

// Program objects carry no program text yet: every program counts as
// unsupported, and enabling one leaves the fixed-function pipeline on.
bool KyrOpenGLRenderer::SupportsPixelProgram(KyrPixelShader*) { return false; }
bool KyrOpenGLRenderer::SupportsVertexProgram(KyrVertexShader*) { return false; }

// Succeeds only for null, that is for switching programs off; for any program it reports false
// after making sure none is active. The GL switch is touched only when the driver knows it.
bool KyrOpenGLRenderer::EnableVertexProgram(KyrVertexShader* program) {
    if (capabilities_.vertex_program_level > 0) glDisable(GL_VERTEX_PROGRAM_ARB);
    current_vertex_program_ = nullptr;
    return program == nullptr;
}

bool KyrOpenGLRenderer::EnablePixelProgram(KyrPixelShader* program) {
    if (capabilities_.pixel_program_level > 0) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    current_pixel_program_ = nullptr;
    return program == nullptr;
}

// ---- Geometry ----

namespace {

// The GL column order of a matrix of ours (rows times column vectors).
void ToColumnOrder(const KyrMatrix4& m, GLfloat out[16]) {
    // c is the column and r the row: the entry in row 0, column 3, which holds an x translation,
    // lands at out[12].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = m.m[r][c];
}

// A container is drawn from only when it holds an element for every vertex
// the positions hold: the graphics library reads that many.
bool Covers(const KyrSmartDataContainer* container, int32_t vertex_count) {
    // With 100 vertices and 80 normals the answer is no, since an index of 90 would read past the
    // end. No vertices also gives no.
    return container && vertex_count > 0 && container->GetQuantity() >= vertex_count;
}

// Points the client array at the container's data (in its buffer object
// when it has one); the buffer binding is dropped again at once, the array
// keeps it.
template <class Point>
void PointArray(KyrSmartDataContainer& container, Point point) {
    container.Bind();
    point(container.GetDrawPointer());
    container.Unbind();
}

}  // namespace

void KyrOpenGLRenderer::DrawTriMesh(KyrTriMesh& mesh) { DrawGeometry(mesh); }

void KyrOpenGLRenderer::DrawGeometry(KyrGeometry& geometry) {
    // A false return means nothing was pushed, so EndGeometry must be skipped; after true it must
    // run, or the matrix stack grows with every object.
    if (!BeginGeometry(geometry, geometry, ModelMatrixOf(geometry))) return;
    // Without a multi-pass effect state the effects draw once; a geometry
    // without effect states issues no primitives.
    geometry.DrawEffects(*this);
    EndGeometry();
}

KyrMatrix4 KyrOpenGLRenderer::ModelMatrixOf(const KyrGeometry& geometry) {
    return geometry.draws_in_world ? KyrMatrix4::Identity() : geometry.GetOffsetWorld();
}

// The object placed supplies the program constants and data supplies the arrays; they differ for
// particles, whose quads are a mesh of their own. The matrix to draw with comes separately.
bool KyrOpenGLRenderer::BeginGeometry(KyrGeometry& placed, KyrGeometry& data, const KyrMatrix4& model) {
    if (!CurrentHostContext()) return false;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    model_matrix_ = model;
    GLfloat columns[16];
    ToColumnOrder(model_matrix_, columns);
    // Multiplies onto the view already on the stack, so vertices are moved by the model first and
    // the camera after.
    glMultMatrixf(columns);
    UploadProgramConstants(placed);

    KyrSmartVector3fDataContainer* vertices = data.GetVertices();
    const int32_t vertex_count = vertices ? vertices->GetQuantity() : 0;
    if (vertex_count > 0) {
        glEnableClientState(GL_VERTEX_ARRAY);
        PointArray(*vertices, [](const void* pointer) { glVertexPointer(3, GL_FLOAT, 0, pointer); });
    }
    if (KyrSmartVector3fDataContainer* normals = data.GetNormals(); Covers(normals, vertex_count)) {
        glEnableClientState(GL_NORMAL_ARRAY);
        PointArray(*normals, [](const void* pointer) { glNormalPointer(GL_FLOAT, 0, pointer); });
    } else {
        // Arrays stay enabled in GL from one object to the next, so one that is missing or too
        // short has to be switched off.
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (KyrSmartColorRGBDataContainer* colors = data.GetColors(); Covers(colors, vertex_count)) {
        glEnableClientState(GL_COLOR_ARRAY);
        PointArray(*colors, [](const void* pointer) { glColorPointer(3, GL_FLOAT, 0, pointer); });
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        // GL leaves the current colour undefined after drawing from a colour array, so it is set
        // again to white, which leaves modulated textures unchanged.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    SetUpTextureCoordinates(data);
    return true;
}

void KyrOpenGLRenderer::EndGeometry() {
    if (buffer_objects_) glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The matrix mode must still be modelview here, so drawing code between the two calls has to
    // restore it if it changes it.
    glPopMatrix();
}

void KyrOpenGLRenderer::SetUpTextureCoordinates(KyrGeometry& geometry) {
    const int32_t vertex_count = geometry.GetVertices() ? geometry.GetVertices()->GetQuantity() : 0;
    const int32_t units = std::max(texture_unit_count_, 1);
    for (int32_t unit = 0; unit < units; ++unit) {
        SelectClientUnit(unit);
        KyrSmartVector2fDataContainer* coordinates = geometry.GetTextureCoordinates(unit);
        if (Covers(coordinates, vertex_count)) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            PointArray(*coordinates, [](const void* data) { glTexCoordPointer(2, GL_FLOAT, 0, data); });
        } else if (!IsTextureUnitReserved(unit)) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    SelectClientUnit(0);
}

// ---- The background image ----

void KyrOpenGLRenderer::DrawBackgroundImage(const uint8_t* pixels) {
    if (GetCamera() || !pixels) return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, GetWidth(), 0, GetHeight(), 0, 1);
    // The lower left corner lies inside the clip volume, so this position is valid; a position GL
    // finds clipped makes the pixel drawing do nothing.
    glRasterPos3f(0.0f, 0.0f, 0.0f);
    // Moves the raster position to the top without clipping it away.
    glBitmap(0, 0, 0.0f, 0.0f, 0.0f, float(GetHeight()), nullptr);
    // The raster position is kept in window coordinates, so restoring the matrices does not move
    // it.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // The first row of pixels is the top of the picture: a vertical zoom of -1 draws rows
    // downwards from the raised raster position.
    glPixelZoom(1.0f, -1.0f);
    // Three bytes a pixel, blue first. Rows start at the unpack alignment in force: under GL's
    // default of 4, a width of 101 takes 304 bytes a row, not 303.
    glDrawPixels(GetWidth(), GetHeight(), GL_BGR, GL_UNSIGNED_BYTE, pixels);
    glPixelZoom(1.0f, 1.0f);
}

// ---- The camera view set-up ------------------------------------------------

namespace {

// The rotation glRotatef makes: `degrees` about the axis (normalised here).
KyrMatrix4 AxisRotation(float degrees, KyrVector3f axis) {
    const float length = axis.Length();
    KyrMatrix4 r;
    if (!(length > 0.0f)) return r;
    axis = axis * (1.0f / length);
    const float radians = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // Laid out for column vectors. For 90 degrees about y, c is 0 and s and t are 1, so the rows
    // are (0, 0, 1), (0, 1, 0), (-1, 0, 0) and +z turns into +x.
    const float rows[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                              {y * x * t + z * s, y * y * t + c, y * z * t - x * s},
                              {z * x * t - y * s, z * y * t + x * s, z * z * t + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = rows[i][j];
    return r;
}

// Normalised unless too short to trust.
KyrVector3f Unit(const KyrVector3f& v) {
    const float length = v.Length();
    return length < 1e-6f ? v : v * (1.0f / length);
}

}  // namespace

KyrMatrix4 CameraViewMatrix(const KyrCamera& camera) {
    const KyrVector3f d = Unit(camera.GetDirection());
    const KyrVector3f u = Unit(camera.GetUp());
    // The view looks down its own -z, so b, the backward direction, becomes its z row.
    const KyrVector3f b = -d;
    // The operand order fixes the handedness, and swapping it would mirror the picture: looking
    // along +z with +y up, b is (0, 0, -1) and r comes out as +x, to the right. The up vector must
    // not be parallel to the direction, or r has no length.
    const KyrVector3f r = b.Cross(u);
    const KyrVector3f u2 = r.Cross(b);
    const KyrMatrix4 view = KyrMatrix4::FromTriple(KyrMatrix3::FromRows(r, u2, b), {}, 1.0f);
    KyrMatrix4 preliminary;
    if (camera.GetCameraType() == KyrCamera::TARGET) {
        const bool flip = camera.GetViewFlip();
        switch (camera.GetViewAxis()) {
            case 0:
                preliminary = AxisRotation(flip ? -90.0f : 90.0f, {0, 1, 0});
                break;
            case 1:
                preliminary = AxisRotation(-90.0f, {1, 0, 0});
                if (flip) preliminary = AxisRotation(180.0f, {0, 0, 1}) * preliminary;
                break;
            default:
                if (flip) preliminary = AxisRotation(180.0f, {0, 1, 0});
                break;
        }
    }
    // The flip reverses the sign of the roll: a roll of 10 turns by -10 degrees without the flip
    // and by 10 with it.
    const float roll = camera.GetViewFlip() ? camera.GetRoll() : -camera.GetRoll();
    const KyrMatrix4 rolled = AxisRotation(roll, b);
    // Read from right to left: the world is shifted so that the camera sits at the origin, rolled
    // about b, turned into view axes and given the extra turn. The shift has to come first, or the
    // turns would swing the world around its own origin instead of the camera.
    return preliminary * view * rolled * KyrMatrix4::Translation(-camera.GetLocation());
}

// Multiplies onto the current matrix without choosing a stack or clearing it, so the caller must
// have selected the modelview and loaded its starting matrix.
void SetUpCameraView(const KyrCamera& camera) {
    GLfloat columns[16];
    ToColumnOrder(CameraViewMatrix(camera), columns);
    glMultMatrixf(columns);
}

}  // namespace vistrada
