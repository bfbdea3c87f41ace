/*
 * Defines five type records, each directly under KyrObject, so a vertex or pixel shader does not
 * count as a KyrShader in type tests.
 */
#include "scene/shaders/kyr_shader_types.h"

#include "scene/shaders/kyr_vertex_shader.h"
#include "scene/shaders/kyr_pixel_shader.h"
#include "scene/shaders/kyr_shader_constants.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrShader, KyrObject);
KYR_DEFINE_TYPE(KyrVertexShader, KyrObject);
KYR_DEFINE_TYPE(KyrPixelShader, KyrObject);
KYR_DEFINE_TYPE(KyrShaderConst, KyrObject);
KYR_DEFINE_TYPE(KyrShaderConstants, KyrObject);

}  // namespace vistrada
