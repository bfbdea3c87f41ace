// Controller kinds whose behaviour is not built yet: their type records, so
// that type tests against them work everywhere.
#pragma once

#include "scene/animation/kyr_controller.h"
#include "scene/animation/kyr_rada_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrFloatRadaController);
KYR_DECLARE_TYPE(KyrIntRadaController);
KYR_DECLARE_TYPE(KyrColorRGBRadaController);
KYR_DECLARE_TYPE(KyrVector2RadaController);
KYR_DECLARE_TYPE(KyrVector3RadaController);
KYR_DECLARE_TYPE(KyrIVector3RadaController);
KYR_DECLARE_TYPE(KyrQuaternionRadaController);
KYR_DECLARE_TYPE(KyrEulerRadaController);
KYR_DECLARE_TYPE(KyrMorphRadaController);

}  // namespace vistrada
