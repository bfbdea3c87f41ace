#include "scene/core/kyr_factory_registry.h"

#include "scene/states/kyr_alpha_state.h"
#include "scene/lights/kyr_ambient_light.h"
#include "scene/nodes/kyr_billboard_node.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_camera_target_node.h"
#include "scene/states/kyr_cg_fx_state.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/states/kyr_dither_state.h"
#include "scene/nodes/kyr_dlod_node.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/textures/kyr_image.h"
#include "scene/nodes/kyr_light_node.h"
#include "scene/states/kyr_light_state.h"
#include "scene/nodes/kyr_light_target_node.h"
#include "scene/states/kyr_material_state.h"
#include "scene/nodes/kyr_node.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/states/kyr_polygon_offset_state.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/geometry/kyr_screen_polygon.h"
#include "scene/states/kyr_shade_state.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/nodes/kyr_switch_node.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/states/kyr_vertex_color_state.h"
#include "scene/states/kyr_wireframe_state.h"
#include "scene/states/kyr_z_buffer_state.h"

namespace vistrada {

KyrFactoryRegistry& KyrFactoryRegistry::Instance() {
    static KyrFactoryRegistry registry;
    return registry;
}

// Every class a stream can hold. Abstract classes create nothing.
KyrFactoryRegistry::KyrFactoryRegistry() {
    for (const KyrTypeRecord* abstract :
         {&kKyrObjectType, &kKyrSpatialType, &kKyrGeometryType, &kKyrSmartDataContainerType, &kKyrRenderStateType,
          &kKyrLightType, &kKyrControllerType, &kKyrRadaControllerType, &kKyrEffectStateType, &kKyrRendererType})
        Register(abstract->GetName(), &KyrCreateNothing);

    Register("KyrNode", &KyrCreateFromStream<KyrNode>);
    Register("KyrSwitchNode", &KyrCreateFromStream<KyrSwitchNode>);
    Register("KyrDlodNode", &KyrCreateFromStream<KyrDlodNode>);
    Register("KyrBillboardNode", &KyrCreateFromStream<KyrBillboardNode>);
    Register("KyrCameraNode", &KyrCreateFromStream<KyrCameraNode>);
    Register("KyrCameraTargetNode", &KyrCreateFromStream<KyrCameraTargetNode>);
    Register("KyrLightNode", &KyrCreateFromStream<KyrLightNode>);
    Register("KyrLightTargetNode", &KyrCreateFromStream<KyrLightTargetNode>);
    Register("KyrTriMesh", &KyrCreateFromStream<KyrTriMesh>);
    Register("KyrPolyline", &KyrCreateFromStream<KyrPolyline>);
    Register("KyrPolypoint", &KyrCreateFromStream<KyrPolypoint>);
    Register("KyrScreenPolygon", &KyrCreateFromStream<KyrScreenPolygon>);
    Register("KyrSmartIntDataContainer", &KyrCreateFromStream<KyrSmartIntDataContainer>);
    Register("KyrSmartVector2fDataContainer", &KyrCreateFromStream<KyrSmartVector2fDataContainer>);
    Register("KyrSmartVector3fDataContainer", &KyrCreateFromStream<KyrSmartVector3fDataContainer>);
    Register("KyrSmartColorRGBDataContainer", &KyrCreateFromStream<KyrSmartColorRGBDataContainer>);
    Register("KyrAlphaState", &KyrCreateFromStream<KyrAlphaState>);
    Register("KyrBlendingState", &KyrCreateFromStream<KyrBlendingState>);
    Register("KyrCullState", &KyrCreateFromStream<KyrCullState>);
    Register("KyrDitherState", &KyrCreateFromStream<KyrDitherState>);
    Register("KyrFogState", &KyrCreateFromStream<KyrFogState>);
    Register("KyrLightState", &KyrCreateFromStream<KyrLightState>);
    Register("KyrMaterialState", &KyrCreateFromStream<KyrMaterialState>);
    Register("KyrPolygonOffsetState", &KyrCreateFromStream<KyrPolygonOffsetState>);
    Register("KyrShadeState", &KyrCreateFromStream<KyrShadeState>);
    Register("KyrTextureState", &KyrCreateFromStream<KyrTextureState>);
    Register("KyrVertexColorState", &KyrCreateFromStream<KyrVertexColorState>);
    Register("KyrWireframeState", &KyrCreateFromStream<KyrWireframeState>);
    Register("KyrZBufferState", &KyrCreateFromStream<KyrZBufferState>);
    Register("KyrCgFXState", &KyrCreateFromStream<KyrCgFXState>);
    Register("KyrTexture", &KyrCreateFromStream<KyrTexture>);
    Register("KyrImage", &KyrCreateFromStream<KyrImage>);
    Register("KyrCamera", &KyrCreateFromStream<KyrCamera>);
    Register("KyrAmbientLight", &KyrCreateFromStream<KyrAmbientLight>);
    Register("KyrDirectionalLight", &KyrCreateFromStream<KyrDirectionalLight>);
    Register("KyrPointLight", &KyrCreateFromStream<KyrPointLight>);
    Register("KyrSpotLight", &KyrCreateFromStream<KyrSpotLight>);
}

void KyrFactoryRegistry::Register(std::string_view name, CreateFunction create) {
    functions_.insert_or_assign(std::string(name), create);
}

KyrFactoryRegistry::CreateFunction KyrFactoryRegistry::Find(std::string_view name) const {
    const auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : it->second;
}

}  // namespace vistrada
