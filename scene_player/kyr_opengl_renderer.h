// KyrOpenGLRenderer: the scene renderer over OpenGL's fixed-function
// pipeline, and KyrRadaOGLRenderer, the one every scene player owns.
//
// It turns each of the 14 render-state kinds into GL state, binds up to four
// texture units, sets up the vertex arrays of a geometry (from buffer objects
// where the containers have them) and lets the geometry's effect states issue
// the primitives. Capability detection reads the version and extension
// strings once a context exists; the tests feed it strings of their own.
//
// Sections: capabilities | the renderer | the camera view set-up
#pragma once

#include <string_view>

#include "scene/core/kyr_renderer.h"

namespace vistrada {

class KyrTexture;

// ---- Capabilities ----------------------------------------------------------

// Whether a GL_VERSION string ("major.minor[.release] ...") is at least a.b.c.
bool GLVersionAtLeast(const char* version, int a, int b, int c);
// Whether the extension list names the extension as a whole word.
bool HasGLExtension(const char* extensions, std::string_view name);

struct KyrOpenGLCapabilities {
    KyrRendererCapabilities base;
    int32_t texture_units = 1;
    bool buffer_objects = false;
};

// What a driver offers, from its version and extension strings, its number
// of texture units and its stencil bits.
KyrOpenGLCapabilities DetectOpenGLCapabilities(const char* version, const char* extensions, int32_t max_texture_units,
                                               int32_t stencil_bits);

// ---- The renderer ----------------------------------------------------------

class KyrOpenGLRenderer : public KyrRenderer {
public:
    KyrOpenGLRenderer(int32_t width, int32_t height);
    ~KyrOpenGLRenderer() override;

    const KyrTypeRecord& GetType() const override { return kKyrOpenGLRendererType; }

    // Reads the capabilities of the current context and installs the
    // vertex-buffer interface when buffer objects are there; reports whether
    // they are.
    bool QueryCapabilities();
    // Takes capabilities found elsewhere (tests, a driver with known strings).
    void SetCapabilities(const KyrOpenGLCapabilities& capabilities);
    bool HasBufferObjects() const { return buffer_objects_; }
    // Whether some renderer has found a graphics context and still lives:
    // only then may scene objects call the graphics library.
    static bool HasCurrentContext();
    void EnableVertexArrays();

    // ---- KyrRenderer operations ----
    void ApplyDefaultStates() override;
    void SetBackgroundColor(const KyrColorRGB& color) override;
    void ClearBuffers() override;
    void ClearBackBuffer() override;
    void ClearZBuffer() override;
    void ClearStencilBuffer() override;
    void ClearBuffers(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void ClearBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void ClearZBuffer(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void ClearStencilBuffer(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool SupportsPixelProgram(KyrPixelShader* program) override;
    bool SupportsVertexProgram(KyrVertexShader* program) override;
    void DrawTriMesh(KyrTriMesh& mesh) override;
    // The kinds the fixed-function pipeline draws from the same arrays as
    // triangle meshes (kyr_opengl_primitives.cpp): a particle system's quad
    // mesh as triangles facing the camera, polylines as line strips (loops
    // when closed), polypoints as points, screen polygons in the target's
    // unit square.
    void DrawScreenPolygon(KyrScreenPolygon& polygon) override;
    void DrawPolypoint(KyrPolypoint& polypoint) override;
    void DrawPolyline(KyrPolyline& polyline) override;
    void DrawParticles(KyrParticles& particles) override;
    void ReleaseTexture(KyrTexture* texture) override;
    void SetAlphaState(KyrRenderState* state) override;
    void SetBlendingState(KyrRenderState* state) override;
    void SetCullState(KyrRenderState* state) override;
    void SetDitherState(KyrRenderState* state) override;
    void SetFogState(KyrRenderState* state) override;
    void SetLightState(KyrRenderState* state) override;
    void SetMaterialState(KyrRenderState* state) override;
    void SetPolygonOffsetState(KyrRenderState* state) override;
    void SetShadeState(KyrRenderState* state) override;
    void SetTextureState(KyrRenderState* state) override;
    void SetVertexColorState(KyrRenderState* state) override;
    void SetWireframeState(KyrRenderState* state) override;
    void SetZBufferState(KyrRenderState* state) override;
    void SetCgFXState(KyrRenderState* state) override;
    bool EnableVertexProgram(KyrVertexShader* program) override;
    bool EnablePixelProgram(KyrPixelShader* program) override;

    // Draws a bottom-up BGR picture of the target's size from the upper-left
    // corner; only while no camera is current.
    void DrawBackgroundImage(const uint8_t* pixels);
    // The arrays, programs' constants and effect passes of one geometry.
    void DrawGeometry(KyrGeometry& geometry);
    // The model matrix of the geometry drawn last.
    const KyrMatrix4& GetModelMatrix() const { return model_matrix_; }

private:
    // The model matrix a geometry is drawn with: its offset world, or the
    // identity when its vertices are already in world space.
    static KyrMatrix4 ModelMatrixOf(const KyrGeometry& geometry);
    // Pushes the model matrix (with the constants of `placed`'s programs) and
    // points the vertex arrays at `data`'s containers; false, with nothing
    // pushed, outside a host context. EndGeometry pops it again.
    bool BeginGeometry(KyrGeometry& placed, KyrGeometry& data, const KyrMatrix4& model);
    void EndGeometry();
    // Issues `count` indices (in the bound index buffer or client memory).
    void DrawIndexed(uint32_t mode, int32_t count, const void* indices);
    void Clear(uint32_t bits, int32_t x, int32_t y, int32_t width, int32_t height);
    void DisableTextureUnit(int32_t unit);
    void ApplyTexture(int32_t unit, KyrTexture& texture);
    bool ApplyTextureCombine(uint32_t target, const KyrTexture& texture);
    void SetUpTextureCoordinates(KyrGeometry& geometry);
    void SelectActiveUnit(int32_t unit);
    void SelectClientUnit(int32_t unit);

    bool buffer_objects_ = false;
    bool has_context_ = false;
    KyrMatrix4 model_matrix_;
};

class KyrRadaOGLRenderer : public KyrOpenGLRenderer {
public:
    using KyrOpenGLRenderer::KyrOpenGLRenderer;
    const KyrTypeRecord& GetType() const override { return kKyrRadaOGLRendererType; }
};

// ---- The camera view set-up ------------------------------------------------

class KyrCamera;

// The view rotation of the camera (rows right, up, back, with the target
// camera's up-axis selection and roll) times the translation by minus its
// location: what the player multiplies onto the modelview matrix.
KyrMatrix4 CameraViewMatrix(const KyrCamera& camera);
// Multiplies the camera's view onto the current GL matrix.
void SetUpCameraView(const KyrCamera& camera);

}  // namespace vistrada
