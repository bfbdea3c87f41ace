// LightConverter: an Assimp light as a light node holding the matching kind
// of light (directional, point, spot, ambient), placed and aimed by the
// node's offset as Assimp places and aims it. Also the default lights of a
// model without any, so that its materials show as in a modelling tool's
// viewport rather than unlit.
#pragma once

#include <string>

#include "scene/core/kyr_object.h"

struct aiLight;

namespace vistrada {
class KyrLightNode;
}

namespace vistrada::tools {

class LightConverter {
public:
    // Null, with `why`, for a kind the scene has no light for (area lights).
    // `world_scale`: scene units per unit of the light's node, so that
    // attenuation keeps its reach.
    static KyrRef<KyrLightNode> MakeNode(const aiLight& light, float world_scale, std::string& why);
    // A white light from the upper left front, and a dim ambient light.
    static KyrRef<KyrLightNode> MakeDefaultKeyLight();
    static KyrRef<KyrLightNode> MakeDefaultAmbientLight();
};

}  // namespace vistrada::tools
