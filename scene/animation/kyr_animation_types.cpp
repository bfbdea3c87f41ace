#include "scene/animation/kyr_animation_types.h"

#include "scene/animation/kyr_rada_controller.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrRadaController, KyrController);
KYR_ABSTRACT_CLASS(KyrRadaController);
KYR_DEFINE_TYPE(KyrFloatRadaController, KyrRadaController);
KYR_DEFINE_TYPE(KyrIntRadaController, KyrRadaController);
KYR_DEFINE_TYPE(KyrColorRGBRadaController, KyrRadaController);
KYR_DEFINE_TYPE(KyrVector2RadaController, KyrRadaController);
KYR_DEFINE_TYPE(KyrVector3RadaController, KyrRadaController);
KYR_DEFINE_TYPE(KyrIVector3RadaController, KyrRadaController);
KYR_DEFINE_TYPE(KyrQuaternionRadaController, KyrRadaController);
KYR_DEFINE_TYPE(KyrEulerRadaController, KyrRadaController);
KYR_DEFINE_TYPE(KyrMorphRadaController, KyrRadaController);

}  // namespace vistrada
