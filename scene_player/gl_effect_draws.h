// The graphics calls of the procedural effect states over OpenGL: buffers
// of interleaved vertices, immediate-mode lines, the attribute and matrix
// stacks and the texture units (everything KyrEffectDrawApi offers besides
// the indexed draw of the mesh's own arrays).
#pragma once

#include "scene/effects/kyr_effect_draw_api.h"

namespace vistrada {

class GlImmediateDraws : public KyrEffectDrawApi {
public:
    void DrawInterleaved(uint32_t format, uint32_t mode, const float* vertices, int32_t count) override;
    void Begin(uint32_t mode) override;
    void End() override;
    void Color4f(float r, float g, float b, float a) override;
    void Normal3f(float x, float y, float z) override;
    void Vertex3f(float x, float y, float z) override;
    void PushAttrib(uint32_t groups) override;
    void PopAttrib() override;
    void Enable(uint32_t capability) override;
    void Disable(uint32_t capability) override;
    bool IsEnabled(uint32_t capability) override;
    void ColorMaterial(uint32_t face, uint32_t mode) override;
    void LineWidth(float width) override;
    void GetModelView(float out[16]) override;
    void MatrixMode(uint32_t stack) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void LoadIdentity() override;
    void LoadMatrix(const float m[16]) override;
    void Translate(float x, float y, float z) override;
    void Rotate(float degrees, float x, float y, float z) override;
    void Scale(float x, float y, float z) override;
    int32_t TextureUnitLimit() override;
    void ActiveTexture(int32_t unit) override;
};

}  // namespace vistrada
