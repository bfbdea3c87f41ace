// KyrEffectDrawApi: the graphics calls effect states draw with.
//
// Effects draw in the state the renderer has set up (arrays, matrices,
// render states), straight into the graphics library. The scene core knows
// no graphics library, so the renderer of the host installs this interface
// over its own; without one, effects draw nothing.
//
// The procedural effects generate their vertices into buffers of their own
// and hand each buffer over in one call (DrawInterleaved); the few lines
// they draw go vertex by vertex. Operations after DrawElements do nothing
// unless the host overrides them, so a host that only counts draws (a
// benchmark) needs none of them.
//
// Sections: enumerations | drawing | state | matrices | texture units
#pragma once

#include <cstdint>

namespace vistrada {

class KyrEffectDrawApi {
public:
    // ---- Enumerations, numbered as the graphics library numbers them ----
    // Primitive kinds.
    static constexpr uint32_t kPoints = 0;
    static constexpr uint32_t kLines = 1;
    static constexpr uint32_t kLineLoop = 2;
    static constexpr uint32_t kLineStrip = 3;
    static constexpr uint32_t kTriangles = 4;
    static constexpr uint32_t kTriangleStrip = 5;
    static constexpr uint32_t kQuads = 7;
    // Interleaved vertex layouts: floats in the order the name gives.
    static constexpr uint32_t kV3f = 0x2A21;           // position
    static constexpr uint32_t kN3fV3f = 0x2A25;        // normal, position
    static constexpr uint32_t kC4fN3fV3f = 0x2A26;     // colour rgba, normal, position
    static constexpr uint32_t kT2fN3fV3f = 0x2A2B;     // texture s t, normal, position
    static constexpr uint32_t kT2fC4fN3fV3f = 0x2A2C;  // texture, colour, normal, position
    // Capabilities.
    static constexpr uint32_t kColorMaterial = 0x0B57;
    static constexpr uint32_t kTexture2D = 0x0DE1;
    // Attribute groups.
    static constexpr uint32_t kLineBit = 0x0004;
    static constexpr uint32_t kLightingBit = 0x0040;
    static constexpr uint32_t kEnableBit = 0x2000;
    // Colour material.
    static constexpr uint32_t kFrontAndBack = 0x0408;
    static constexpr uint32_t kAmbientAndDiffuse = 0x1602;
    // Matrix stacks.
    static constexpr uint32_t kModelView = 0x1700;
    static constexpr uint32_t kTexture = 0x1702;

    // Floats per vertex of an interleaved layout (0 for an unknown one).
    static constexpr int32_t FloatsPerVertex(uint32_t format) {
        switch (format) {
            case kV3f: return 3;
            case kN3fV3f: return 6;
            case kC4fN3fV3f: return 10;
            case kT2fN3fV3f: return 8;
            case kT2fC4fN3fV3f: return 12;
            default: return 0;
        }
    }

    virtual ~KyrEffectDrawApi() = default;

    // ---- Drawing ----
    // Draws `count` unsigned 32-bit indices of the bound index buffer (at
    // `indices` as an offset) or of client memory (at `indices`).
    virtual void DrawElements(uint32_t mode, int32_t count, const void* indices) = 0;
    // Draws `count` vertices of the interleaved layout `format` from client
    // memory. The vertex arrays the renderer set up for the geometry are
    // the same afterwards, so the next effect of the chain still finds them.
    virtual void DrawInterleaved(uint32_t format, uint32_t mode, const float* vertices, int32_t count);
    // Vertex by vertex: the current colour and normal apply to the vertices
    // that follow.
    virtual void Begin(uint32_t mode);
    virtual void End();
    virtual void Color4f(float r, float g, float b, float a);
    virtual void Normal3f(float x, float y, float z);
    virtual void Vertex3f(float x, float y, float z);

    // ---- State ----
    virtual void PushAttrib(uint32_t groups);
    virtual void PopAttrib();
    virtual void Enable(uint32_t capability);
    virtual void Disable(uint32_t capability);
    // Whether the capability is on (of the active texture unit, for
    // texturing).
    virtual bool IsEnabled(uint32_t capability);
    virtual void ColorMaterial(uint32_t face, uint32_t mode);
    virtual void LineWidth(float width);

    // ---- Matrices (column-major, 16 floats) ----
    // The current model-view matrix: the identity unless the host says.
    virtual void GetModelView(float out[16]);
    virtual void MatrixMode(uint32_t stack);
    virtual void PushMatrix();
    virtual void PopMatrix();
    virtual void LoadIdentity();
    virtual void LoadMatrix(const float m[16]);
    virtual void Translate(float x, float y, float z);
    // By `degrees` about the axis (x, y, z).
    virtual void Rotate(float degrees, float x, float y, float z);
    virtual void Scale(float x, float y, float z);

    // ---- Texture units ----
    // The units effects may switch between: min (the library's units, 8)
    // when it has more than one, else 1.
    virtual int32_t TextureUnitLimit();
    virtual void ActiveTexture(int32_t unit);

    static void Install(KyrEffectDrawApi* api);
    static KyrEffectDrawApi* Get();
};

}  // namespace vistrada
