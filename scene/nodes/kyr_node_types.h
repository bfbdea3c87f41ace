// Node kinds and the portal whose behaviour is not built yet: their type
// records, so that type tests against them work everywhere.
#pragma once

#include "scene/nodes/kyr_node.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrBspNode);
KYR_DECLARE_TYPE(KyrBspTree);
KYR_DECLARE_TYPE(KyrConvexRegion);
KYR_DECLARE_TYPE(KyrConvexRegionManager);
KYR_DECLARE_TYPE(KyrPlanarShadow);
KYR_DECLARE_TYPE(KyrPlanarReflection);
KYR_DECLARE_TYPE(KyrBumpMap);
KYR_DECLARE_TYPE(KyrGlossMap);
KYR_DECLARE_TYPE(KyrPortal);

}  // namespace vistrada
