// Controller kinds whose behaviour is not built yet: their type records, so
// that type tests against them work everywhere.
#pragma once

#include "scene/animation/kyr_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrIKController);
KYR_DECLARE_TYPE(KyrSkinController);
KYR_DECLARE_TYPE(KyrIKJoint);
KYR_DECLARE_TYPE(KyrIKGoal);
KYR_DECLARE_TYPE(KyrParticleController);
KYR_DECLARE_TYPE(KyrPointController);

}  // namespace vistrada
