#include "scene/core/kyr_renderer.h"

#include "scene/cameras/kyr_camera.h"
#include "scene/geometry/kyr_geometry.h"
#include "scene/shaders/kyr_pixel_shader.h"
#include "scene/core/kyr_spatial.h"
#include "scene/shaders/kyr_vertex_shader.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrRenderer, KyrObject);
KYR_ABSTRACT_CLASS(KyrRenderer);
KYR_DEFINE_TYPE(KyrOpenGLRenderer, KyrRenderer);
KYR_DEFINE_TYPE(KyrRadaOGLRenderer, KyrOpenGLRenderer);

KyrRenderer::KyrRenderer(int32_t width, int32_t height) : width_(width), height_(height) {}

KyrRenderer::~KyrRenderer() = default;

void KyrRenderer::Load(KyrStream&, KyrStreamLink&) {}
void KyrRenderer::Link(KyrStream&, KyrStreamLink&) {}
bool KyrRenderer::Register(KyrStream&) { return false; }
void KyrRenderer::Save(KyrStream&) {}
int32_t KyrRenderer::DiskUsed() const { return 0; }

bool KyrRenderer::BeginScene() { return true; }
void KyrRenderer::EndScene() {}

void KyrRenderer::ApplyDefaultStates() {
    if (state_override_) return;
    using S = KyrRenderState;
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

void KyrRenderer::DisablePrograms() {
    EnableVertexProgram(nullptr);
    EnablePixelProgram(nullptr);
}

void KyrRenderer::DrawTriMesh(KyrTriMesh&) {}
void KyrRenderer::DrawScreenPolygon(KyrScreenPolygon&) {}
void KyrRenderer::DrawPolypoint(KyrPolypoint&) {}
void KyrRenderer::DrawPolyline(KyrPolyline&) {}
void KyrRenderer::DrawScene(KyrSpatial& scene) { scene.OnDraw(*this); }
void KyrRenderer::SetStateOverride(bool override_states) { state_override_ = override_states; }
void KyrRenderer::SetAlphaState(KyrRenderState*) {}
void KyrRenderer::SetBlendingState(KyrRenderState*) {}
void KyrRenderer::SetCullState(KyrRenderState*) {}
void KyrRenderer::SetDitherState(KyrRenderState*) {}
void KyrRenderer::SetFogState(KyrRenderState*) {}
void KyrRenderer::SetLightState(KyrRenderState*) {}
void KyrRenderer::SetMaterialState(KyrRenderState*) {}
void KyrRenderer::SetPolygonOffsetState(KyrRenderState*) {}
void KyrRenderer::SetShadeState(KyrRenderState*) {}
void KyrRenderer::SetTextureState(KyrRenderState*) {}
void KyrRenderer::SetVertexColorState(KyrRenderState*) {}
void KyrRenderer::SetWireframeState(KyrRenderState*) {}
void KyrRenderer::SetZBufferState(KyrRenderState*) {}
void KyrRenderer::SetCgFXState(KyrRenderState*) {}
bool KyrRenderer::EnableVertexProgram(KyrVertexShader*) { return false; }
bool KyrRenderer::EnablePixelProgram(KyrPixelShader*) { return false; }

KyrRef<KyrCamera> KyrRenderer::SetCamera(KyrCamera* camera) {
    KyrRef<KyrCamera> previous = camera_;
    camera_ = camera;
    return previous;
}

KyrCamera* KyrRenderer::GetCamera() const { return camera_.Get(); }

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

void KyrRenderer::SelectPrograms(KyrGeometry* geometry) {
    EnableVertexProgram(geometry ? geometry->GetVertexShader() : nullptr);
    EnablePixelProgram(geometry ? geometry->GetPixelShader() : nullptr);
}

}  // namespace vistrada
