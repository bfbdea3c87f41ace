// The render states of the benchmark trees: lights, material, cull and depth
// states at the root and alpha, texture and light states on every group, so
// that each mesh below resolves 14 states and gets a union of three lights.
#pragma once

#include "scene/lights/kyr_point_light.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_alpha_state.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/states/kyr_z_buffer_state.h"

namespace vistrada::bench {

inline void SetRootStates(KyrNode& root, bool culling) {
    auto* sky = new KyrLightState();
    sky->AttachLight(new KyrPointLight());
    sky->AttachLight(new KyrPointLight());
    root.SetState(sky);
    root.SetState(new KyrMaterialState());
    auto* cull = new KyrCullState();
    cull->enabled = culling;
    root.SetState(cull);
    root.SetState(new KyrZBufferState());
}

inline void SetGroupStates(KyrNode& group) {
    group.SetState(new KyrAlphaState());
    auto* textures = new KyrTextureState();
    textures->SetTexture(0, new KyrTexture());
    group.SetState(textures);
    auto* lamp = new KyrLightState();
    lamp->AttachLight(new KyrPointLight());
    group.SetState(lamp);
}

}  // namespace vistrada::bench
