/*
 * Defines the runtime type records for the Bezier kinds and two further triangle-mesh kinds, each
 * naming its parent, so that the chain from KyrBezierTriangle2, for example, runs through
 * KyrBezierTriangle and KyrBezierPatch to KyrObject.
 */
#include "scene/geometry/kyr_geometry_types.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrBezierMesh, KyrGeometry);
KYR_DEFINE_TYPE(KyrClodMesh, KyrTriMesh);
KYR_DEFINE_TYPE(KyrTerrainPage, KyrTriMesh);
KYR_DEFINE_TYPE(KyrBezierPatch, KyrObject);
KYR_DEFINE_TYPE(KyrBezierTriangle, KyrBezierPatch);
KYR_DEFINE_TYPE(KyrBezierRectangle, KyrBezierPatch);
KYR_DEFINE_TYPE(KyrBezierCylinder, KyrBezierPatch);
KYR_DEFINE_TYPE(KyrBezierTriangle2, KyrBezierTriangle);
KYR_DEFINE_TYPE(KyrBezierTriangle3, KyrBezierTriangle);
KYR_DEFINE_TYPE(KyrBezierRectangle2, KyrBezierRectangle);
KYR_DEFINE_TYPE(KyrBezierRectangle3, KyrBezierRectangle);
KYR_DEFINE_TYPE(KyrBezierCylinder2, KyrBezierCylinder);
KYR_DEFINE_TYPE(KyrBezierCylinder3, KyrBezierCylinder);

}  // namespace vistrada
