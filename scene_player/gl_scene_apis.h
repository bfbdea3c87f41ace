// The scene core's graphics interfaces over OpenGL: buffer objects for the
// vertex data containers and the draw calls of effect states. The OpenGL
// scene renderer installs them once it has a context.
#pragma once

#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_smart_data_container.h"

namespace vistrada {

KyrVertexBufferApi& GlVertexBufferApi();
KyrEffectDrawApi& GlEffectDrawApi();

}  // namespace vistrada
