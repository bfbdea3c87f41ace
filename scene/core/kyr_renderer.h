// KyrRenderer: the abstract renderer through which a scene graph is drawn.
//
// It owns the description of the drawing target (position, size, background
// colour), the current camera, the switches with which multi-pass effects
// steer the drawing of geometry, the enabled GPU programs and the texture
// units effects have reserved.
//
// Drawing is double dispatch: DrawScene runs the root's OnDraw, the tree walks
// itself, and every drawable leaf calls back the operation for its kind. The
// base applies a geometry's effective states and selects its programs in a
// fixed order; everything that touches the graphics library belongs to the
// concrete renderer.
//
// Every live renderer is on a process-wide list, so that a texture or a
// program that dies can be released in each renderer that holds a graphics
// name for it.
//
// Sections: the drawing target | drawing | states | programs | the texture
// units | fields
#pragma once

#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"
#include "scene/states/kyr_render_state.h"

namespace vistrada {

class KyrBumpMap;
class KyrCamera;
class KyrCgFXState;
class KyrGeometry;
class KyrGlossMap;
class KyrParticles;
class KyrPixelShader;
class KyrPlanarReflection;
class KyrPlanarShadow;
class KyrPolyline;
class KyrPolypoint;
class KyrScreenPolygon;
class KyrShaderConstants;
class KyrSpatial;
class KyrTexture;
class KyrTriMesh;
class KyrVertexShader;

KYR_DECLARE_TYPE(KyrRenderer);
KYR_DECLARE_TYPE(KyrOpenGLRenderer);  // the class is the scene player's
KYR_DECLARE_TYPE(KyrRadaOGLRenderer);  // the class is the scene player's

// What the graphics library offers, as the concrete renderer found it.
struct KyrRendererCapabilities {
    bool multitexture = false;
    bool separate_specular = false;
    bool border_clamp = false;
    bool env_add = false;
    bool env_combine = false;
    bool env_dot3 = false;
    bool bump_capable = false;
    bool has_stencil = false;
    bool blend_color = false;
    int32_t pixel_program_level = 0;
    int32_t vertex_program_level = 0;
};

class KyrRenderer : public KyrObject {
public:
    // Lighting pass modes, read by the concrete light-state operation.
    enum LightingPass : int32_t { LIGHTING_NORMAL = 0, LIGHTING_NONE = 1, LIGHTING_NO_AMBIENT_DIFFUSE = 2,
                                  LIGHTING_NO_SPECULAR = 3 };
    // Shader constant types that ComputeShaderConstant does not fill.
    static constexpr int32_t kConstantSkipped = 22;
    static constexpr int32_t kConstantStored = 23;
    static constexpr int32_t kMaxTextureUnits = 4;

    KyrRenderer(int32_t width, int32_t height);
    ~KyrRenderer() override;

    static const KyrTypeRecord& ClassType() { return kKyrRendererType; }

    // ---- KyrObject operations: a renderer is not part of a stream ----
    const KyrTypeRecord& GetType() const override { return kKyrRendererType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    KyrObject* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<KyrObject*>& found) override;

    // ---- Operations added by KyrRenderer, in slot order ----
    // Stores the position when both values are >= 0.
    virtual void SetPosition(int32_t x, int32_t y);
    // Stores the size when both values are > 0 and tells the camera.
    virtual void Resize(int32_t width, int32_t height);
    // Position and size from the corners when the size is positive.
    virtual void SetRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual bool BeginScene();
    virtual void EndScene();
    virtual void ApplyDefaultStates();
    virtual void DisablePrograms();
    virtual void SetBackgroundColor(const KyrColorRGB& color);
    virtual void ClearBuffers() = 0;
    virtual void ClearBackBuffer() = 0;
    virtual void ClearZBuffer() = 0;
    virtual void ClearStencilBuffer() = 0;
    virtual void ClearBuffers(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void ClearBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void ClearZBuffer(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void ClearStencilBuffer(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual bool SupportsPixelProgram(KyrPixelShader* program);
    virtual bool SupportsVertexProgram(KyrVertexShader* program);
    virtual void DrawTriMesh(KyrTriMesh& mesh);
    virtual void DrawScreenPolygon(KyrScreenPolygon& polygon);
    virtual void DrawPolypoint(KyrPolypoint& polypoint);
    virtual void DrawPolyline(KyrPolyline& polyline);
    virtual void DrawPlanarShadow(KyrPlanarShadow& node);
    virtual void DrawPlanarReflection(KyrPlanarReflection& node);
    virtual void DrawParticles(KyrParticles& particles);
    virtual void DrawGlossMap(KyrGlossMap& node);
    virtual void DrawBumpMap(KyrBumpMap& node);
    virtual void DrawScene(KyrSpatial& scene);
    virtual void ReleaseTexture(KyrTexture* texture);
    virtual void SetStateOverride(bool override_states);
    virtual void SetAlphaState(KyrRenderState* state) = 0;
    virtual void SetBlendingState(KyrRenderState* state) = 0;
    virtual void SetCullState(KyrRenderState* state) = 0;
    virtual void SetDitherState(KyrRenderState* state) = 0;
    virtual void SetFogState(KyrRenderState* state) = 0;
    virtual void SetLightState(KyrRenderState* state) = 0;
    virtual void SetMaterialState(KyrRenderState* state) = 0;
    virtual void SetPolygonOffsetState(KyrRenderState* state) = 0;
    virtual void SetShadeState(KyrRenderState* state) = 0;
    virtual void SetTextureState(KyrRenderState* state) = 0;
    virtual void SetVertexColorState(KyrRenderState* state) = 0;
    virtual void SetWireframeState(KyrRenderState* state) = 0;
    virtual void SetZBufferState(KyrRenderState* state) = 0;
    virtual void SetCgFXState(KyrRenderState* state) = 0;
    virtual bool EnableVertexProgram(KyrVertexShader* program);
    virtual bool EnablePixelProgram(KyrPixelShader* program);
    // A vertex or pixel program that dies.
    virtual void ReleaseProgram(KyrObject* program);
    virtual void SetPixelProgramConstants(KyrShaderConstants* constants, KyrGeometry& geometry);
    virtual void SetVertexProgramConstants(KyrShaderConstants* constants, KyrGeometry& geometry);
    // Fills up to four values of a computed shader constant of the type.
    virtual void ComputeShaderConstant(float out[4], KyrGeometry& geometry, int32_t type, int32_t type_option);

    // ---- Non-virtual operations ----
    // Makes the camera current and hands the previous one back.
    KyrRef<KyrCamera> SetCamera(KyrCamera* camera);
    KyrCamera* GetCamera() const;
    // The effective states of a geometry (14, by state type), in the order
    // alpha, blending, dither, cull, fog, light, material, polygon offset,
    // shade, texture, vertex colour, wireframe, z-buffer, effect file.
    void ApplyStates(const KyrRef<KyrRenderState>* states);
    void SelectPrograms(KyrGeometry* geometry);
    // Feeds the constants of the programs the geometry's SelectPrograms
    // enabled; nothing when either program was refused.
    void UploadProgramConstants(KyrGeometry& geometry);
    // A unit (< 0: the highest free one) for an effect to keep; -1 when none.
    int32_t ReserveTextureUnit(int32_t unit);
    void FreeTextureUnit(int32_t unit);
    bool IsTextureUnitReserved(int32_t unit) const;

    // ---- The process-wide list of live renderers ----
    // Every live renderer releases the texture (or program) about to die.
    static void ReleaseTextureEverywhere(KyrTexture* texture);
    static void ReleaseProgramEverywhere(KyrObject* program);
    static int32_t LiveRendererCount();

    // ---- Fields ----
    int32_t GetX() const { return x_; }
    int32_t GetY() const { return y_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetArea() const { return area_; }
    const KyrColorRGB& GetBackgroundColor() const { return background_color_; }
    bool GetStateOverride() const { return state_override_; }
    const KyrRendererCapabilities& GetCapabilities() const { return capabilities_; }
    int32_t GetTextureUnitCount() const { return texture_unit_count_; }
    uint32_t GetKeepTextureMask() const { return keep_texture_mask_; }
    KyrVertexShader* GetCurrentVertexProgram() const { return current_vertex_program_; }
    KyrPixelShader* GetCurrentPixelProgram() const { return current_pixel_program_; }
    KyrCgFXState* GetMultiPassState() const { return multi_pass_state_; }

    // The multi-pass switches: set by a multi-pass node's drawing and reset
    // before it returns.
    bool mirrored_pass = false;
    bool reflection_in_progress = false;
    bool suppress_alpha = false;
    bool suppress_blending = false;
    bool suppress_texture = false;
    int32_t lighting_pass = LIGHTING_NORMAL;
    KyrBumpMap* current_bump_map = nullptr;

protected:
    // The concrete renderer's findings; the base never reads them.
    KyrRendererCapabilities capabilities_;
    int32_t texture_unit_count_ = 0;
    KyrVertexShader* current_vertex_program_ = nullptr;
    KyrPixelShader* current_pixel_program_ = nullptr;
    KyrCgFXState* multi_pass_state_ = nullptr;

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_;
    int32_t height_;
    int32_t area_;
    KyrColorRGB background_color_{1.0f, 1.0f, 1.0f};
    KyrRef<KyrCamera> camera_;
    bool state_override_ = false;
    uint32_t keep_texture_mask_ = 0;
    KyrRenderer* next_live_ = nullptr;
};

}  // namespace vistrada
