// Geometry kinds and Bezier patches whose behaviour is not built yet: their
// type records, so that type tests against them work everywhere.
#pragma once

#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrBezierMesh);
KYR_DECLARE_TYPE(KyrClodMesh);
KYR_DECLARE_TYPE(KyrTerrainPage);
KYR_DECLARE_TYPE(KyrBezierPatch);
KYR_DECLARE_TYPE(KyrBezierTriangle);
KYR_DECLARE_TYPE(KyrBezierRectangle);
KYR_DECLARE_TYPE(KyrBezierCylinder);
KYR_DECLARE_TYPE(KyrBezierTriangle2);
KYR_DECLARE_TYPE(KyrBezierTriangle3);
KYR_DECLARE_TYPE(KyrBezierRectangle2);
KYR_DECLARE_TYPE(KyrBezierRectangle3);
KYR_DECLARE_TYPE(KyrBezierCylinder2);
KYR_DECLARE_TYPE(KyrBezierCylinder3);

}  // namespace vistrada
