/*
 * Defines type records with their parent types: three kinds sit under KyrBspNode, five under
 * KyrNode, and the portal directly under KyrObject.
 */
#include "scene/nodes/kyr_node_types.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrBspNode, KyrNode);
KYR_DEFINE_TYPE(KyrBspTree, KyrBspNode);
KYR_DEFINE_TYPE(KyrConvexRegion, KyrBspNode);
KYR_DEFINE_TYPE(KyrConvexRegionManager, KyrBspNode);
KYR_DEFINE_TYPE(KyrPlanarShadow, KyrNode);
KYR_DEFINE_TYPE(KyrPlanarReflection, KyrNode);
KYR_DEFINE_TYPE(KyrBumpMap, KyrNode);
KYR_DEFINE_TYPE(KyrGlossMap, KyrNode);
KYR_DEFINE_TYPE(KyrPortal, KyrObject);

}  // namespace vistrada
