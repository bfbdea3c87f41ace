#include "scene/states/kyr_alpha_state.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/states/kyr_dither_state.h"
#include "scene/core/kyr_field.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/states/kyr_polygon_offset_state.h"
#include "scene/states/kyr_shade_state.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/textures/kyr_texture.h"
#include "scene/states/kyr_vertex_color_state.h"
#include "scene/states/kyr_wireframe_state.h"
#include "scene/states/kyr_z_buffer_state.h"

namespace vistrada {

KyrFieldTable FieldsOf(const KyrTypeRecord& level) {
    struct Entry {
        const KyrTypeRecord* level;
        KyrFieldTable (*fields)();
    };
    static const Entry entries[] = {
        {&kKyrAlphaStateType, &KyrAlphaState::Fields},
        {&kKyrBlendingStateType, &KyrBlendingState::Fields},
        {&kKyrCullStateType, &KyrCullState::Fields},
        {&kKyrDitherStateType, &KyrDitherState::Fields},
        {&kKyrFogStateType, &KyrFogState::Fields},
        {&kKyrMaterialStateType, &KyrMaterialState::Fields},
        {&kKyrPolygonOffsetStateType, &KyrPolygonOffsetState::Fields},
        {&kKyrShadeStateType, &KyrShadeState::Fields},
        {&kKyrVertexColorStateType, &KyrVertexColorState::Fields},
        {&kKyrWireframeStateType, &KyrWireframeState::Fields},
        {&kKyrZBufferStateType, &KyrZBufferState::Fields},
        {&kKyrTextureType, &KyrTexture::Fields},
        {&kKyrCameraType, &KyrCamera::Fields},
        {&kKyrLightType, &KyrLight::Fields},
        {&kKyrPointLightType, &KyrPointLight::Fields},
        {&kKyrSpotLightType, &KyrSpotLight::Fields},
        {&kKyrDirectionalLightType, &KyrDirectionalLight::Fields},
    };
    for (const Entry& entry : entries)
        if (entry.level == &level) return entry.fields();
    return {};
}

}  // namespace vistrada
