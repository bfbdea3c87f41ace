/*
 * Keeps the part of drawing that needs no graphics library: the target rectangle, the current
 * camera, the order of state changes, the choice of programs and the reserved texture units.
 * Control goes from DrawScene into the scene tree and comes back through the draw operations,
 * whose base versions are empty for a concrete renderer to override. For one geometry,
 * SelectPrograms has to run before UploadProgramConstants, which compares the geometry's shaders
 * with the programs now enabled. Renderers also link themselves into one shared list from
 * construction to destruction, and the static release calls walk that list.
 */
#include "scene/core/kyr_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/cameras/kyr_camera.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/geometry/kyr_geometry.h"
#include "scene/lights/kyr_light.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/shaders/kyr_pixel_shader.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/core/kyr_spatial.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/shaders/kyr_vertex_shader.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrRenderer, KyrObject);
KYR_ABSTRACT_CLASS(KyrRenderer);
KYR_DEFINE_TYPE(KyrOpenGLRenderer, KyrRenderer);
KYR_DEFINE_TYPE(KyrRadaOGLRenderer, KyrOpenGLRenderer);

namespace {

// The head of the process-wide list; the newest renderer comes first.
KyrRenderer* g_live_renderers = nullptr;

}  // namespace

// ---- Construction and the live list ----------------------------------------

KyrRenderer::KyrRenderer(int32_t width, int32_t height)
    : width_(width), height_(height), area_(width * height), next_live_(g_live_renderers) {
    // The initialiser list has already saved the old head in next_live_, so this one store
    // completes the insertion.
    g_live_renderers = this;
}

KyrRenderer::~KyrRenderer() {
    // Walking the links instead of the nodes lets the head and a middle node be removed by the
    // same store. With the list C, B, A, destroying B finds it through C's next_live_ and points
    // that at A; destroying C rewrites g_live_renderers itself.
    for (KyrRenderer** link = &g_live_renderers; *link; link = &(*link)->next_live_) {
        if (*link == this) {
            *link = next_live_;
            break;
        }
    }
}

// The next link is read after ReleaseTexture returns, so an override must not destroy the renderer
// it runs on.
void KyrRenderer::ReleaseTextureEverywhere(KyrTexture* texture) {
    for (KyrRenderer* r = g_live_renderers; r; r = r->next_live_) r->ReleaseTexture(texture);
}

void KyrRenderer::ReleaseProgramEverywhere(KyrObject* program) {
    for (KyrRenderer* r = g_live_renderers; r; r = r->next_live_) r->ReleaseProgram(program);
}

int32_t KyrRenderer::LiveRendererCount() {
    int32_t count = 0;
    for (KyrRenderer* r = g_live_renderers; r; r = r->next_live_) ++count;
    return count;
}

// ---- Object operations -----------------------------------------------------

void KyrRenderer::Load(KyrStream&, KyrStreamLink&) {}
void KyrRenderer::Link(KyrStream&, KyrStreamLink&) {}
// KyrSpatial::Register stops on the same false answer from its base, so false here means there is
// nothing further to register.
bool KyrRenderer::Register(KyrStream&) { return false; }
void KyrRenderer::Save(KyrStream&) {}
int32_t KyrRenderer::DiskUsed() const { return 0; }

// The renderer's own size and its name, as an object counts itself.
int32_t KyrRenderer::MemoryUsed() const { return KyrObject::MemoryUsed(); }

// The expand flag is ignored: the base section and the camera are both built with false. Without a
// camera the tree simply has one child fewer.
std::unique_ptr<KyrStringTree> KyrRenderer::BuildStringTree(bool) const {
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrRendererType, *this));
    tree->Append(TreeLine("width =", width_));
    tree->Append(TreeLine("height =", height_));
    tree->Append(TreeLine("background color =", FormatColor(background_color_)));
    tree->AppendChild(KyrObject::BuildStringTree(false));
    if (camera_) tree->AppendChild(camera_->BuildStringTree(false));
    return tree;
}

// The renderer's own match wins over the camera's. Only the current camera is searched, not the
// scene being drawn.
KyrObject* KyrRenderer::FindByName(const char* name) {
    if (KyrObject* found = KyrObject::FindByName(name)) return found;
    return camera_ ? camera_->FindByName(name) : nullptr;
}

void KyrRenderer::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrObject::FindAllByName(name, found);
    if (camera_) camera_->FindAllByName(name, found);
}

// ---- The drawing target ----------------------------------------------------

void KyrRenderer::SetPosition(int32_t x, int32_t y) {
    // One negative value rejects the pair, so (-5, 10) leaves the old x and y both in place.
    if (x < 0 || y < 0) return;
    x_ = x;
    y_ = y;
}

void KyrRenderer::Resize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    area_ = width * height;
    // The camera is told last, so that it finds the new size if it asks this renderer for it.
    if (camera_) camera_->OnResize(width, height);
}

void KyrRenderer::SetRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The subtraction is done in 64 bits because two valid corners can lie further apart than an
    // int32_t can hold. Left -1 and right 2147483647 give 2147483648, which the next test rejects
    // instead of wrapping to a negative width.
    const int64_t w = int64_t(right) - left;
    const int64_t h = int64_t(bottom) - top;
    // An empty, inverted or too wide rectangle leaves position and size untouched, since nothing
    // has been stored yet.
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return;
    x_ = left;
    y_ = top;
    width_ = int32_t(w);
    height_ = int32_t(h);
    area_ = width_ * height_;
    if (camera_) camera_->OnResize(width_, height_);
}

void KyrRenderer::SetBackgroundColor(const KyrColorRGB& color) { background_color_ = color; }

// ---- Drawing ---------------------------------------------------------------

bool KyrRenderer::BeginScene() { return true; }
void KyrRenderer::EndScene() {}
void KyrRenderer::DrawTriMesh(KyrTriMesh&) {}
void KyrRenderer::DrawScreenPolygon(KyrScreenPolygon&) {}
void KyrRenderer::DrawPolypoint(KyrPolypoint&) {}
void KyrRenderer::DrawPolyline(KyrPolyline&) {}
void KyrRenderer::DrawPlanarShadow(KyrPlanarShadow&) {}
void KyrRenderer::DrawPlanarReflection(KyrPlanarReflection&) {}
void KyrRenderer::DrawParticles(KyrParticles&) {}
void KyrRenderer::DrawGlossMap(KyrGlossMap&) {}
void KyrRenderer::DrawBumpMap(KyrBumpMap&) {}
// A current camera has to be set first, because KyrSpatial::OnDraw returns at once without one.
void KyrRenderer::DrawScene(KyrSpatial& scene) { scene.OnDraw(*this); }
void KyrRenderer::ReleaseTexture(KyrTexture*) {}

// The old camera is held in a reference before the member is overwritten, so it stays alive until
// the caller drops the result. Null is accepted and leaves the renderer without a camera. OnResize
// is not called here; the camera hears of the size only from Resize and SetRectangle.
KyrRef<KyrCamera> KyrRenderer::SetCamera(KyrCamera* camera) {
    KyrRef<KyrCamera> previous = camera_;
    camera_ = camera;
    return previous;
}

KyrCamera* KyrRenderer::GetCamera() const { return camera_.Get(); }

// ---- States ----------------------------------------------------------------

void KyrRenderer::SetStateOverride(bool override_states) { state_override_ = override_states; }

// Cull comes before dither here, while ApplyStates applies dither first:
// both orders are the slot order of the renderers scenes were made for.
void KyrRenderer::ApplyDefaultStates() {
    // While the override is on, neither this nor ApplyStates touches a state, so whatever was set
    // last stays in force for the following geometry.
    if (state_override_) return;
    using S = KyrRenderState;
    // The three suppress switches skip the setter altogether instead of passing a default, so the
    // alpha, blending or texture setup of a running multi-pass effect survives.
    if (!suppress_alpha) SetAlphaState(S::GetDefault(S::ALPHA));
    if (!suppress_blending) SetBlendingState(S::GetDefault(S::BLENDING));
    SetCullState(S::GetDefault(S::CULL));
    SetDitherState(S::GetDefault(S::DITHER));
    SetFogState(S::GetDefault(S::FOG));
    SetLightState(S::GetDefault(S::LIGHT));
    SetMaterialState(S::GetDefault(S::MATERIAL));
    SetPolygonOffsetState(S::GetDefault(S::POLYGONOFFSET));
    SetShadeState(S::GetDefault(S::SHADE));
    if (!suppress_texture) SetTextureState(S::GetDefault(S::TEXTURE));
    SetVertexColorState(S::GetDefault(S::VERTEXCOLOR));
    SetWireframeState(S::GetDefault(S::WIREFRAME));
    SetZBufferState(S::GetDefault(S::ZBUFFER));
    SetCgFXState(S::GetDefault(S::CGFX));
}

// The array is indexed by state type and must reach every index used below. A null entry is passed
// on as a null pointer, so the concrete setters have to cope with that. A null array changes
// nothing.
void KyrRenderer::ApplyStates(const KyrRef<KyrRenderState>* states) {
    if (state_override_ || !states) return;
    using S = KyrRenderState;
    if (!suppress_alpha) SetAlphaState(states[S::ALPHA].Get());
    if (!suppress_blending) SetBlendingState(states[S::BLENDING].Get());
    SetDitherState(states[S::DITHER].Get());
    SetCullState(states[S::CULL].Get());
    SetFogState(states[S::FOG].Get());
    SetLightState(states[S::LIGHT].Get());
    SetMaterialState(states[S::MATERIAL].Get());
    SetPolygonOffsetState(states[S::POLYGONOFFSET].Get());
    SetShadeState(states[S::SHADE].Get());
    if (!suppress_texture) SetTextureState(states[S::TEXTURE].Get());
    SetVertexColorState(states[S::VERTEXCOLOR].Get());
    SetWireframeState(states[S::WIREFRAME].Get());
    SetZBufferState(states[S::ZBUFFER].Get());
    SetCgFXState(states[S::CGFX].Get());
}

// ---- Programs --------------------------------------------------------------

void KyrRenderer::DisablePrograms() {
    // Null stands for no program, the same value SelectPrograms passes for a geometry without a
    // shader.
    EnableVertexProgram(nullptr);
    EnablePixelProgram(nullptr);
}

// The base refuses every program, so a renderer without shader support needs no overrides here.
bool KyrRenderer::SupportsPixelProgram(KyrPixelShader*) { return false; }
bool KyrRenderer::SupportsVertexProgram(KyrVertexShader*) { return false; }
bool KyrRenderer::EnableVertexProgram(KyrVertexShader*) { return false; }
bool KyrRenderer::EnablePixelProgram(KyrPixelShader*) { return false; }
void KyrRenderer::ReleaseProgram(KyrObject*) {}
void KyrRenderer::SetPixelProgramConstants(KyrShaderConstants*, KyrGeometry&) {}
void KyrRenderer::SetVertexProgramConstants(KyrShaderConstants*, KyrGeometry&) {}

// A null geometry disables both kinds. The results of the enable calls are dropped; a refusal
// shows up later, when UploadProgramConstants finds that the current program differs from the
// geometry's shader.
void KyrRenderer::SelectPrograms(KyrGeometry* geometry) {
    EnableVertexProgram(geometry ? geometry->GetVertexShader() : nullptr);
    EnablePixelProgram(geometry ? geometry->GetPixelShader() : nullptr);
}

// Both comparisons come before either upload, so a refused vertex program also holds back the
// pixel constants. A geometry without shaders matches two null current programs, passes both tests
// and uploads nothing.
void KyrRenderer::UploadProgramConstants(KyrGeometry& geometry) {
    // Constants only go to programs this geometry's selection enabled.
    if (geometry.GetVertexShader() != current_vertex_program_) return;
    if (geometry.GetPixelShader() != current_pixel_program_) return;
    if (current_vertex_program_) SetVertexProgramConstants(geometry.GetVertexShaderConstants(), geometry);
    if (current_pixel_program_) SetPixelProgramConstants(geometry.GetPixelShaderConstants(), geometry);
}

namespace {

void Put(float out[4], float x, float y, float z, float w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// Writes three values only; out[3] keeps what the caller had there, which is why the material
// colours leave the fourth component alone.
void PutColor(float out[4], const KyrColorRGB& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

// Callers pass w = 1 for points and colours and w = 0 for directions, so that a translation in a
// 4x4 matrix does not move a direction.
void PutVector(float out[4], const KyrVector3f& v, float w) { Put(out, v.x, v.y, v.z, w); }

// Light number `index` of the geometry's effective light state, or none.
KyrLight* ConstantLight(KyrGeometry& geometry, int32_t index) {
    // The index comes from the shader constant's option value, so it is checked before it reaches
    // the light state's slots.
    if (index < 0 || index >= KyrLightState::kSlots) return nullptr;
    auto* state = static_cast<KyrLightState*>(geometry.GetEffectiveState(KyrRenderState::LIGHT));
    return state ? state->GetLight(index) : nullptr;
}

// A null light matches no type, so a true result also guards the downcasts that follow it.
bool IsLightType(const KyrLight* light, std::initializer_list<int32_t> types) {
    if (!light) return false;
    for (int32_t type : types)
        if (light->GetLightType() == type) return true;
    return false;
}

// The member pointer picks which colour to read, so the ambient, diffuse and specular cases share
// this code. A missing or switched-off light gives black with w = 1.
void PutLightColor(float out[4], const KyrLight* light, const KyrColorRGB KyrLight::*color) {
    if (light && light->light_on)
        PutVector(out, {(light->*color).r, (light->*color).g, (light->*color).b}, 1.0f);
    else
        Put(out, 0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace

// A missing camera, fog or material leaves out untouched, so the caller's stored values remain.
// The light types differ: they write a fixed fallback when the light is absent or of the wrong
// kind.
void KyrRenderer::ComputeShaderConstant(float out[4], KyrGeometry& geometry, int32_t type, int32_t type_option) {
    KyrCamera* camera = camera_.Get();
    auto* fog = static_cast<KyrFogState*>(geometry.GetEffectiveState(KyrRenderState::FOG));
    auto* material = static_cast<KyrMaterialState*>(geometry.GetEffectiveState(KyrRenderState::MATERIAL));
    // Only types 15 to 21 read type_option as a light index; for the rest no light is looked up.
    KyrLight* light = (type >= 15 && type <= 21) ? ConstantLight(geometry, type_option) : nullptr;
    switch (type) {
        case 0:
        case 4:
        case 5:
        case 6:
        case 7:  // the matrix types are the concrete renderer's; the base gives the eye
            if (camera) PutVector(out, camera->GetLocation(), 1.0f);
            return;
        case 1:
            if (camera) PutVector(out, camera->GetUp(), 0.0f);
            return;
        case 2:
            if (camera) PutVector(out, camera->GetLeft(), 0.0f);
            return;
        case 8:
            if (fog) PutVector(out, {fog->color.r, fog->color.g, fog->color.b}, 1.0f);
            return;
        case 9:
            // The fourth value carries the enabled flag, so a program can test for fog without a
            // separate constant.
            if (fog) Put(out, fog->start, fog->end, fog->density, fog->enabled ? 1.0f : 0.0f);
            return;
        case 10:
            if (material) PutColor(out, material->emissive);
            return;
        case 11:
            if (material) PutColor(out, material->ambient);
            return;
        case 12:
            if (material) PutColor(out, material->diffuse);
            return;
        case 13:
            if (material) PutColor(out, material->specular);
            return;
        case 14:
            // Only the first value is written; the other three stay as stored.
            if (material) out[0] = material->shininess;
            return;
        case 15:
            if (IsLightType(light, {KyrLight::POINT, KyrLight::SPOT}))
                PutVector(out, static_cast<KyrPointLight*>(light)->location, 1.0f);
            else
                Put(out, 0.0f, 0.0f, 0.0f, 1.0f);
            return;
        case 16:
            // Directional and spot lights keep their direction in different classes, so each needs
            // its own cast. Other lights get the x axis.
            if (IsLightType(light, {KyrLight::DIRECTIONAL}))
                PutVector(out, static_cast<KyrDirectionalLight*>(light)->direction, 0.0f);
            else if (IsLightType(light, {KyrLight::SPOT}))
                PutVector(out, static_cast<KyrSpotLight*>(light)->direction, 0.0f);
            else
                Put(out, 1.0f, 0.0f, 0.0f, 0.0f);
            return;
        case 17:
            PutLightColor(out, light, &KyrLight::ambient);
            return;
        case 18:
            PutLightColor(out, light, &KyrLight::diffuse);
            return;
        case 19:
            PutLightColor(out, light, &KyrLight::specular);
            return;
        case 20:
            if (IsLightType(light, {KyrLight::SPOT})) {
                const auto* spot = static_cast<KyrSpotLight*>(light);
                // The angle is held in degrees and std::cos takes radians. An angle of 60 gives
                // the cosine 0.5 and fills out with 60, 0.5, about 0.479 and the exponent.
                const float cosine = std::cos(spot->angle * std::numbers::pi_v<float> / 180.0f);
                // The third value is the sine of the cosine, as the scenes'
                // programs were written against.
                Put(out, spot->angle, cosine, std::sin(cosine), spot->exponent);
            } else {
                Put(out, 0.0f, 1.0f, 0.0f, 1.0f);
            }
            return;
        // Unlike the colour cases, this one does not look at light_on: a switched-off light still
        // reports its attenuation and intensity.
        case 21:
            if (light)
                Put(out, light->constant_attenuation, light->linear_attenuation, light->quadratic_attenuation,
                    light->intensity);
            else
                Put(out, 0.0f, 0.0f, 0.0f, 0.0f);
            return;
        // kConstantSkipped (22) and kConstantStored (23) also end here.
        default:  // 3 and every other type keep the stored values
            return;
    }
}

// ---- The texture units -----------------------------------------------------

int32_t KyrRenderer::ReserveTextureUnit(int32_t unit) {
    if (unit >= 0) {
        // A unit that is already held is refused, not shared, so two effects cannot both own it.
        if (unit >= kMaxTextureUnits || IsTextureUnitReserved(unit)) return -1;
        keep_texture_mask_ |= 1u << unit;
        return unit;
    }
    // The highest free unit is taken first.
    int32_t candidate = std::min(texture_unit_count_ - 1, kMaxTextureUnits - 1);
    // With no texture units the candidate starts at -1, which is returned as the failure value
    // before any shift uses it.
    if (candidate < 0) return candidate;
    // With four units and unit 3 reserved (mask 1000 in binary), the search starts at 3, steps
    // down to 2 and leaves the mask at 1100.
    while (IsTextureUnitReserved(candidate)) {
        if (--candidate < 0) return -1;
    }
    keep_texture_mask_ |= 1u << candidate;
    return candidate;
}

// Freeing an out-of-range unit, such as the -1 of a failed reservation, or one that is already
// free, does nothing.
void KyrRenderer::FreeTextureUnit(int32_t unit) {
    if (unit >= 0 && unit < kMaxTextureUnits) keep_texture_mask_ &= ~(1u << unit);
}

bool KyrRenderer::IsTextureUnitReserved(int32_t unit) const {
    // The range tests must come first: shifting by a negative count, or by the full width of the
    // mask or more, is undefined.
    return unit >= 0 && unit < kMaxTextureUnits && (keep_texture_mask_ >> unit) & 1u;
}

}  // namespace vistrada
