/*
 * Supplies do-nothing defaults for the optional drawing calls, so a host overrides just those it
 * supports. The few that return something give answers an effect can go on with: capabilities off,
 * an identity matrix, a single texture unit.
 */
#include "scene/effects/kyr_effect_draw_api.h"

#include <algorithm>

namespace vistrada {

// A host that draws nothing answers every call with nothing.

void KyrEffectDrawApi::DrawInterleaved(uint32_t, uint32_t, const float*, int32_t) {}
void KyrEffectDrawApi::Begin(uint32_t) {}
void KyrEffectDrawApi::End() {}
void KyrEffectDrawApi::Color4f(float, float, float, float) {}
void KyrEffectDrawApi::Normal3f(float, float, float) {}
void KyrEffectDrawApi::Vertex3f(float, float, float) {}
void KyrEffectDrawApi::PushAttrib(uint32_t) {}
void KyrEffectDrawApi::PopAttrib() {}
void KyrEffectDrawApi::Enable(uint32_t) {}
void KyrEffectDrawApi::Disable(uint32_t) {}
// Enable is ignored here as well, so a capability reads as off even after it was enabled.
bool KyrEffectDrawApi::IsEnabled(uint32_t) { return false; }
void KyrEffectDrawApi::ColorMaterial(uint32_t, uint32_t) {}
void KyrEffectDrawApi::LineWidth(float) {}

void KyrEffectDrawApi::GetModelView(float out[16]) {
    std::fill_n(out, 16, 0.0f);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix.
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void KyrEffectDrawApi::MatrixMode(uint32_t) {}
void KyrEffectDrawApi::PushMatrix() {}
void KyrEffectDrawApi::PopMatrix() {}
void KyrEffectDrawApi::LoadIdentity() {}
void KyrEffectDrawApi::LoadMatrix(const float*) {}
void KyrEffectDrawApi::Translate(float, float, float) {}
void KyrEffectDrawApi::Rotate(float, float, float, float) {}
void KyrEffectDrawApi::Scale(float, float, float) {}
// One unit means that effects have none to switch between.
int32_t KyrEffectDrawApi::TextureUnitLimit() { return 1; }
void KyrEffectDrawApi::ActiveTexture(int32_t) {}

}  // namespace vistrada
