/*
 * Defines six type records: four derive from the controller type, while the IK joint and goal
 * derive directly from the object type.
 */
#include "scene/animation/kyr_animation_types.h"

#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrIKController, KyrController);
KYR_DEFINE_TYPE(KyrSkinController, KyrController);
KYR_DEFINE_TYPE(KyrIKJoint, KyrObject);
KYR_DEFINE_TYPE(KyrIKGoal, KyrObject);
KYR_DEFINE_TYPE(KyrParticleController, KyrController);
KYR_DEFINE_TYPE(KyrPointController, KyrController);

}  // namespace vistrada
