// Run-time type records of the scene graph and the class tree of the whole
// library.
//
// Every class has exactly one record holding its base's record and its full
// type name ("Kyr" + class name). The name is the class key of stream records
// and the first word of debug text; records are compared by identity. All
// records exist before any object (they are constant-initialised) and are
// never destroyed. Classes whose behaviour is not built yet still have their
// record, so type tests against them work everywhere.
#pragma once

#include <span>
#include <string_view>

namespace vistrada {

class KyrTypeRecord {
public:
    constexpr KyrTypeRecord(const KyrTypeRecord* base, const char* name) : base_(base), name_(name) {}
    KyrTypeRecord(const KyrTypeRecord&) = delete;
    KyrTypeRecord& operator=(const KyrTypeRecord&) = delete;

    const KyrTypeRecord* GetBase() const { return base_; }
    const char* GetName() const { return name_; }

    bool IsExactly(const KyrTypeRecord& other) const { return this == &other; }
    // Walks the base links; a class is derived from itself.
    bool IsDerived(const KyrTypeRecord& other) const {
        for (const KyrTypeRecord* record = this; record; record = record->base_)
            if (record == &other) return true;
        return false;
    }

private:
    const KyrTypeRecord* base_;
    const char* name_;
};

// The class tree: (class, direct base), bases before their derived classes.
#define VISTRADA_KYR_CLASS_TREE(X)                                 \
    X(KyrSpatial, KyrObject)                                       \
    X(KyrNode, KyrSpatial)                                         \
    X(KyrGeometry, KyrSpatial)                                     \
    X(KyrSwitchNode, KyrNode)                                      \
    X(KyrBillboardNode, KyrNode)                                   \
    X(KyrCameraNode, KyrNode)                                      \
    X(KyrLightNode, KyrNode)                                       \
    X(KyrCameraTargetNode, KyrNode)                                \
    X(KyrLightTargetNode, KyrNode)                                 \
    X(KyrDlodNode, KyrSwitchNode)                                  \
    X(KyrBspNode, KyrNode)                                         \
    X(KyrBspTree, KyrBspNode)                                      \
    X(KyrConvexRegion, KyrBspNode)                                 \
    X(KyrConvexRegionManager, KyrBspNode)                          \
    X(KyrPlanarShadow, KyrNode)                                    \
    X(KyrPlanarReflection, KyrNode)                                \
    X(KyrBumpMap, KyrNode)                                         \
    X(KyrGlossMap, KyrNode)                                        \
    X(KyrTriMesh, KyrGeometry)                                     \
    X(KyrPolyline, KyrGeometry)                                    \
    X(KyrPolypoint, KyrGeometry)                                   \
    X(KyrParticles, KyrGeometry)                                   \
    X(KyrBezierMesh, KyrGeometry)                                  \
    X(KyrClodMesh, KyrTriMesh)                                     \
    X(KyrTerrainPage, KyrTriMesh)                                  \
    X(KyrScreenPolygon, KyrObject)                                 \
    X(KyrSmartDataContainer, KyrObject)                            \
    X(KyrSmartIntDataContainer, KyrSmartDataContainer)             \
    X(KyrSmartVector2fDataContainer, KyrSmartDataContainer)        \
    X(KyrSmartVector3fDataContainer, KyrSmartDataContainer)        \
    X(KyrSmartColorRGBDataContainer, KyrSmartDataContainer)        \
    X(KyrRenderState, KyrObject)                                   \
    X(KyrTexture, KyrObject)                                       \
    X(KyrImage, KyrObject)                                         \
    X(KyrAlphaState, KyrRenderState)                               \
    X(KyrBlendingState, KyrRenderState)                            \
    X(KyrCullState, KyrRenderState)                                \
    X(KyrDitherState, KyrRenderState)                              \
    X(KyrFogState, KyrRenderState)                                 \
    X(KyrLightState, KyrRenderState)                               \
    X(KyrMaterialState, KyrRenderState)                            \
    X(KyrPolygonOffsetState, KyrRenderState)                       \
    X(KyrShadeState, KyrRenderState)                               \
    X(KyrTextureState, KyrRenderState)                             \
    X(KyrVertexColorState, KyrRenderState)                         \
    X(KyrWireframeState, KyrRenderState)                           \
    X(KyrZBufferState, KyrRenderState)                             \
    X(KyrCgFXState, KyrRenderState)                                \
    X(KyrCamera, KyrObject)                                        \
    X(KyrLight, KyrObject)                                         \
    X(KyrAmbientLight, KyrLight)                                   \
    X(KyrDirectionalLight, KyrLight)                               \
    X(KyrPointLight, KyrLight)                                     \
    X(KyrSpotLight, KyrPointLight)                                 \
    X(KyrOpenGLCamera, KyrCamera)                                  \
    X(KyrRenderer, KyrObject)                                      \
    X(KyrOpenGLRenderer, KyrRenderer)                              \
    X(KyrRadaOGLRenderer, KyrOpenGLRenderer)                       \
    X(KyrShader, KyrObject)                                        \
    X(KyrVertexShader, KyrObject)                                  \
    X(KyrPixelShader, KyrObject)                                   \
    X(KyrShaderConst, KyrObject)                                   \
    X(KyrShaderConstants, KyrObject)                               \
    X(KyrBezierPatch, KyrObject)                                   \
    X(KyrBezierTriangle, KyrBezierPatch)                           \
    X(KyrBezierRectangle, KyrBezierPatch)                          \
    X(KyrBezierCylinder, KyrBezierPatch)                           \
    X(KyrBezierTriangle2, KyrBezierTriangle)                       \
    X(KyrBezierTriangle3, KyrBezierTriangle)                       \
    X(KyrBezierRectangle2, KyrBezierRectangle)                     \
    X(KyrBezierRectangle3, KyrBezierRectangle)                     \
    X(KyrBezierCylinder2, KyrBezierCylinder)                       \
    X(KyrBezierCylinder3, KyrBezierCylinder)                       \
    X(KyrPortal, KyrObject)                                        \
    X(KyrController, KyrObject)                                    \
    X(KyrKeyframeController, KyrController)                        \
    X(KyrRadaController, KyrController)                            \
    X(KyrFloatRadaController, KyrRadaController)                   \
    X(KyrIntRadaController, KyrRadaController)                     \
    X(KyrColorRGBRadaController, KyrRadaController)                \
    X(KyrVector2RadaController, KyrRadaController)                 \
    X(KyrVector3RadaController, KyrRadaController)                 \
    X(KyrIVector3RadaController, KyrRadaController)                \
    X(KyrQuaternionRadaController, KyrRadaController)              \
    X(KyrEulerRadaController, KyrRadaController)                   \
    X(KyrMorphRadaController, KyrRadaController)                   \
    X(KyrIKController, KyrController)                              \
    X(KyrSkinController, KyrController)                            \
    X(KyrIKJoint, KyrObject)                                       \
    X(KyrIKGoal, KyrObject)                                        \
    X(KyrParticleController, KyrController)                        \
    X(KyrPointController, KyrController)                           \
    X(KyrEffectState, KyrObject)                                   \
    X(KyrEffectModel, KyrEffectState)                              \
    X(KyrEffectSpikes, KyrEffectState)                             \
    X(KyrEffectMetaballs, KyrEffectState)                          \
    X(KyrEffectStream, KyrEffectState)                             \
    X(KyrEffectBillboard, KyrEffectState)                          \
    X(KyrEffectBillboardWithTrail, KyrEffectState)                 \
    X(KyrEffectTCBCurveField, KyrEffectState)                      \
    X(KyrEffectTCBCurveMorph, KyrEffectState)                      \
    X(KyrEffectTexDisplacement, KyrEffectState)                    \
    X(KyrEffectTexTransformer, KyrEffectState)

// The records, named k<Class>Type: kKyrObjectType, kKyrNodeType, ...
extern const KyrTypeRecord kKyrObjectType;
#define VISTRADA_DECLARE_KYR_TYPE(name, base) extern const KyrTypeRecord k##name##Type;
VISTRADA_KYR_CLASS_TREE(VISTRADA_DECLARE_KYR_TYPE)
#undef VISTRADA_DECLARE_KYR_TYPE

// Every record of the class tree, KyrObject first.
std::span<const KyrTypeRecord* const> AllKyrTypeRecords();
// The record with that full type name, or null.
const KyrTypeRecord* FindKyrTypeRecord(std::string_view name);

}  // namespace vistrada
