// KyrRenderer: the abstract renderer through which a scene graph is drawn.
//
// Drawing is double dispatch: DrawScene runs the root's OnDraw, the tree walks
// itself, and every drawable leaf calls back the operation for its kind. The
// base applies a geometry's effective states and selects its programs in a
// fixed order; everything that touches the graphics library belongs to the
// concrete renderer.
#pragma once

#include "scene/core/kyr_object.h"
#include "scene/states/kyr_render_state.h"

namespace vistrada {

class KyrCamera;
class KyrGeometry;
class KyrPixelShader;
class KyrPolyline;
class KyrPolypoint;
class KyrScreenPolygon;
class KyrSpatial;
class KyrTriMesh;
class KyrVertexShader;

KYR_DECLARE_TYPE(KyrRenderer);
KYR_DECLARE_TYPE(KyrOpenGLRenderer);  // no behaviour of its own yet
KYR_DECLARE_TYPE(KyrRadaOGLRenderer);  // no behaviour of its own yet

class KyrRenderer : public KyrObject {
public:
    KyrRenderer(int32_t width, int32_t height);
    ~KyrRenderer() override;

    static const KyrTypeRecord& ClassType() { return kKyrRendererType; }

    // ---- KyrObject operations: a renderer is not part of a stream ----
    const KyrTypeRecord& GetType() const override { return kKyrRendererType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    int32_t DiskUsed() const override;

    // ---- Operations added by KyrRenderer, in slot order ----
    virtual bool BeginScene();
    virtual void EndScene();
    virtual void ApplyDefaultStates();
    virtual void DisablePrograms();
    virtual void DrawTriMesh(KyrTriMesh& mesh);
    virtual void DrawScreenPolygon(KyrScreenPolygon& polygon);
    virtual void DrawPolypoint(KyrPolypoint& polypoint);
    virtual void DrawPolyline(KyrPolyline& polyline);
    virtual void DrawScene(KyrSpatial& scene);
    virtual void SetStateOverride(bool override_states);
    virtual void SetAlphaState(KyrRenderState* state);
    virtual void SetBlendingState(KyrRenderState* state);
    virtual void SetCullState(KyrRenderState* state);
    virtual void SetDitherState(KyrRenderState* state);
    virtual void SetFogState(KyrRenderState* state);
    virtual void SetLightState(KyrRenderState* state);
    virtual void SetMaterialState(KyrRenderState* state);
    virtual void SetPolygonOffsetState(KyrRenderState* state);
    virtual void SetShadeState(KyrRenderState* state);
    virtual void SetTextureState(KyrRenderState* state);
    virtual void SetVertexColorState(KyrRenderState* state);
    virtual void SetWireframeState(KyrRenderState* state);
    virtual void SetZBufferState(KyrRenderState* state);
    virtual void SetCgFXState(KyrRenderState* state);
    virtual bool EnableVertexProgram(KyrVertexShader* program);
    virtual bool EnablePixelProgram(KyrPixelShader* program);

    // ---- Non-virtual operations ----
    // Makes the camera current and hands the previous one back.
    KyrRef<KyrCamera> SetCamera(KyrCamera* camera);
    KyrCamera* GetCamera() const;
    // The effective states of a geometry (14, by state type), in the order
    // alpha, blending, dither, cull, fog, light, material, polygon offset,
    // shade, texture, vertex colour, wireframe, z-buffer, effect file.
    void ApplyStates(const KyrRef<KyrRenderState>* states);
    void SelectPrograms(KyrGeometry* geometry);

    bool GetStateOverride() const { return state_override_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }

    bool suppress_alpha = false;
    bool suppress_blending = false;
    bool suppress_texture = false;

protected:
    KyrVertexShader* current_vertex_program_ = nullptr;
    KyrPixelShader* current_pixel_program_ = nullptr;

private:
    int32_t width_;
    int32_t height_;
    KyrRef<KyrCamera> camera_;
    bool state_override_ = false;
};

}  // namespace vistrada
