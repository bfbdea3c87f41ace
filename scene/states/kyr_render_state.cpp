#include "scene/states/kyr_render_state.h"

#include "scene/animation/kyr_controller.h"
#include "scene/states/kyr_alpha_state.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/states/kyr_cg_fx_state.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/states/kyr_dither_state.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/states/kyr_polygon_offset_state.h"
#include "scene/states/kyr_shade_state.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/states/kyr_vertex_color_state.h"
#include "scene/states/kyr_wireframe_state.h"
#include "scene/states/kyr_z_buffer_state.h"

namespace vistrada {

namespace {

using DefaultStates = std::array<KyrRef<KyrRenderState>, KyrRenderState::kTypeCount>;

// One default-constructed state of each kind, by state type.
void MakeDefaults(DefaultStates& defaults) {
    KyrRenderState* const made[] = {
        new KyrAlphaState(),       new KyrBlendingState(),     new KyrDitherState(), new KyrCullState(),
        new KyrFogState(),         new KyrLightState(),        new KyrMaterialState(), new KyrPolygonOffsetState(),
        new KyrShadeState(),       new KyrTextureState(),      new KyrVertexColorState(), new KyrWireframeState(),
        new KyrZBufferState(),     new KyrCgFXState(),
    };
    for (KyrRenderState* state : made) defaults[size_t(state->GetStateType())] = state;
}

DefaultStates& Defaults() {
    static DefaultStates defaults = [] {
        DefaultStates made;
        MakeDefaults(made);
        return made;
    }();
    return defaults;
}

bool ValidType(int32_t type) { return type >= 0 && type < KyrRenderState::kTypeCount; }

const char* const kCompareFunctionNames[] = {"NEVER",   "LESS",     "EQUAL",  "LEQUAL",
                                             "GREATER", "NOTEQUAL", "GEQUAL", "ALWAYS"};

}  // namespace

const KyrEnumeration kKyrCompareFunctionValues{kCompareFunctionNames, 8};

KyrRenderState* KyrRenderState::Combine(KyrRenderState* const* slots, int32_t depth) { return slots[depth]; }

void KyrRenderState::UpdateTime(float time) { UpdateControllers(time, -1); }

KyrRenderState* KyrRenderState::GetDefault(int32_t type) {
    return ValidType(type) ? Defaults()[static_cast<size_t>(type)].Get() : nullptr;
}

void KyrRenderState::SetDefault(int32_t type, KyrRenderState* state) {
    if (ValidType(type)) Defaults()[static_cast<size_t>(type)] = state;
}

void KyrRenderState::ResetDefaults() { MakeDefaults(Defaults()); }

KyrStateStack::KyrStateStack() {
    for (int32_t t = 0; t < KyrRenderState::kTypeCount; ++t) slots_[size_t(t)][0] = KyrRenderState::GetDefault(t);
}

void KyrStateStack::Push(KyrRenderState* state) {
    const int32_t type = state ? state->GetStateType() : -1;
    if (!ValidType(type)) return;
    const size_t t = static_cast<size_t>(type);
    if (depth_[t] + 1 >= kSlots) {
        ++not_pushed_[t];
        return;
    }
    slots_[t][size_t(++depth_[t])] = state;
}

void KyrStateStack::Pop(KyrRenderState* state) {
    const int32_t type = state ? state->GetStateType() : -1;
    if (!ValidType(type)) return;
    const size_t t = static_cast<size_t>(type);
    if (not_pushed_[t] > 0) {
        --not_pushed_[t];
        return;
    }
    if (depth_[t] > 0) {
        slots_[t][size_t(depth_[t])] = nullptr;
        --depth_[t];
    } else {
        depth_[t] = 0;
    }
}

KyrRenderState* KyrStateStack::Resolve(int32_t type) const {
    if (!ValidType(type)) return nullptr;
    const size_t t = static_cast<size_t>(type);
    KyrRenderState* fallback = KyrRenderState::GetDefault(type);
    if (depth_[t] == 0) return fallback;
    KyrRenderState* const* slots = slots_[t].data();
    return fallback ? fallback->Combine(slots, depth_[t]) : slots[depth_[t]];
}

}  // namespace vistrada
