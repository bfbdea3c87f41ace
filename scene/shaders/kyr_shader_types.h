// The shader classes: the programs and constants of vertex and pixel shaders:
// their type records, so that type tests against them work everywhere.
#pragma once

#include "scene/core/kyr_object.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrShader);
KYR_DECLARE_TYPE(KyrShaderConst);

}  // namespace vistrada
