/*
 * Makes light nodes from Assimp lights, and builds fixed default lights without any model input.
 * For a model's light the kind is chosen first, since an unsupported kind ends the work before a
 * node exists; colours, attenuation and placement are then filled in on the new light and its
 * node. Converted lights are aimed through the node's offset, the default key light through its
 * local transform.
 */
#include "tools/model_import/light_converter.h"

#include <assimp/light.h>

#include <algorithm>
#include <cmath>

#include "scene/lights/kyr_ambient_light.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/nodes/kyr_light_node.h"
#include "tools/model_import/axis_conversion.h"

namespace vistrada::tools {

namespace {

constexpr float kDegreesPerRadian = 57.29577951f;

KyrVector3f ToKyr(const aiVector3D& v) { return {v.x, v.y, v.z}; }
KyrColorRGB ToKyr(const aiColor3D& c) { return {c.r, c.g, c.b}; }

// Guards against NaN and infinity only; zero and negative values pass through.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

KyrLight* MakeLight(const aiLight& light, std::string& why) {
    switch (light.mType) {
        case aiLightSource_DIRECTIONAL: return new KyrDirectionalLight();
        case aiLightSource_POINT: return new KyrPointLight();
        case aiLightSource_AMBIENT: return new KyrAmbientLight();
        case aiLightSource_SPOT: {
            // A non-finite cone becomes 0 first, because clamp would let NaN through. A whole
            // angle of 1.5708 radians is halved to 0.7854, which is 45 degrees.
            auto* spot = new KyrSpotLight();
            // Assimp's cone is the whole angle; the cut-off is its half.
            spot->angle = std::clamp(Finite(light.mAngleOuterCone, 0.0f) * 0.5f * kDegreesPerRadian, 0.0f, 90.0f);
            return spot;
        }
        default:
            why = "area and other lights are not among the scene's kinds (directional, point, spot, ambient)";
            return nullptr;
    }
}

// Attenuation by distance: distances grow by the scale, so the
// coefficients shrink by it.
void SetAttenuation(KyrLight& light, const aiLight& model, float scale) {
    // With scale 2, a linear 0.5 becomes 0.25: at 10 model units, now 20 scene units, both give 5.
    // The quadratic term meets the distance twice and so is divided by 4. The scale must be above
    // zero, which the caller sees to.
    light.constant_attenuation = Finite(model.mAttenuationConstant, 1.0f);
    light.linear_attenuation = Finite(model.mAttenuationLinear, 0.0f) / scale;
    light.quadratic_attenuation = Finite(model.mAttenuationQuadratic, 0.0f) / (scale * scale);
    // Coefficients 1, 0, 0 leave the light unchanged at any distance, so attenuation stays off for
    // them.
    light.attenuate_enabled = light.constant_attenuation != 1.0f || light.linear_attenuation != 0.0f ||
                              light.quadratic_attenuation != 0.0f;
}

}  // namespace

KyrRef<KyrLightNode> LightConverter::MakeNode(const aiLight& model, float world_scale, std::string& why) {
    KyrLight* light = MakeLight(model, why);
    if (!light) return {};
    KyrRef<KyrLightNode> node = new KyrLightNode(light);
    light->ambient = ToKyr(model.mColorAmbient);
    light->diffuse = ToKyr(model.mColorDiffuse);
    light->specular = ToKyr(model.mColorSpecular);
    // An ambient light lights with its ambient colour; Assimp's readers put
    // it in either.
    if (model.mType == aiLightSource_AMBIENT && light->ambient == KyrColorRGB{}) light->ambient = light->diffuse;
    SetAttenuation(*light, model, std::isfinite(world_scale) && world_scale > 0.0f ? world_scale : 1.0f);
    node->Offset().translate = ToKyr(model.mPosition);
    // A zero up vector would make LookRotation return the identity and lose the light's direction,
    // so y stands in for it. A light with a zero direction gets the identity either way.
    node->Offset().rotate = LookRotation(ToKyr(model.mDirection), ToKyr(model.mUp).SquaredLength() > 0.0f
                                                                      ? ToKyr(model.mUp)
                                                                      : KyrVector3f{0, 1, 0});
    return node;
}

KyrRef<KyrLightNode> LightConverter::MakeDefaultKeyLight() {
    auto* light = new KyrDirectionalLight();
    light->diffuse = {0.8f, 0.8f, 0.8f};
    light->specular = {0.3f, 0.3f, 0.3f};
    KyrRef<KyrLightNode> node = new KyrLightNode(light);
    node->SetName("Default Light");
    // The direction points right, down and into the screen; it needs no unit length, as
    // LookRotation divides by it.
    node->Local().rotate = LookRotation({0.4f, -0.6f, -1.0f}, {0, 1, 0});
    return node;
}

KyrRef<KyrLightNode> LightConverter::MakeDefaultAmbientLight() {
    auto* light = new KyrAmbientLight();
    light->ambient = {0.3f, 0.3f, 0.3f};
    KyrRef<KyrLightNode> node = new KyrLightNode(light);
    node->SetName("Default Ambient Light");
    return node;
}

}  // namespace vistrada::tools
