/*
 * Supplies the default state of each kind and the per-kind stacks that give the effective states
 * along a path of the scene. Makers registered by KyrDefaultStateEntry build the defaults on first
 * use. Push and Pop track the current path, and ResolveInto delivers one state per kind, by
 * Resolve outside a pass and with a cache inside one. BeginPass picks how each kind is resolved,
 * Push and Pop clear the cache bit of the kind they change, and EndPass drops the cache with the
 * outermost pass.
 */
#include "scene/states/kyr_render_state.h"

#include <typeinfo>
#include <vector>

#include "scene/animation/kyr_controller.h"
#include "scene/core/kyr_factory_registry.h"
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

// ---- Registration ----

KYR_DEFINE_TYPE(KyrRenderState, KyrObject);
KYR_ABSTRACT_CLASS(KyrRenderState);

namespace {

using DefaultStates = std::array<KyrRef<KyrRenderState>, KyrRenderState::kTypeCount>;

// Never destroyed: makers are registered from static initialisers of any file.
std::vector<KyrRenderState* (*)()>& Makers() {
    static auto* makers = new std::vector<KyrRenderState* (*)()>();
    return *makers;
}

// One default-constructed state of each kind, by state type.
void MakeDefaults(DefaultStates& defaults) {
    for (KyrRenderState* (*make)() : Makers()) {
        KyrRenderState* state = make();
        // The type indexes the array directly, so a maker's state must report one from 0 to
        // kTypeCount - 1. With two makers of one type, the later state stays.
        defaults[size_t(state->GetStateType())] = state;
    }
}

DefaultStates& Defaults() {
    // Built once, from the makers registered by the first call; one added later takes effect at
    // the next ResetDefaults.
    static DefaultStates defaults = [] {
        DefaultStates made;
        MakeDefaults(made);
        return made;
    }();
    return defaults;
}

bool ValidType(int32_t type) { return type >= 0 && type < KyrRenderState::kTypeCount; }

// The kinds whose combine is the base one: the top state of the stack.
bool CombinesToTop(const KyrRenderState& state) {
    static const std::type_info* const kinds[] = {
        &typeid(KyrAlphaState),       &typeid(KyrBlendingState),  &typeid(KyrDitherState),
        &typeid(KyrCullState),        &typeid(KyrFogState),       &typeid(KyrMaterialState),
        &typeid(KyrPolygonOffsetState), &typeid(KyrShadeState),   &typeid(KyrTextureState),
        &typeid(KyrVertexColorState), &typeid(KyrWireframeState), &typeid(KyrZBufferState),
        &typeid(KyrCgFXState),
    };
    // Exact types are compared, not base classes: a subclass of KyrFogState may override Combine
    // and must not be taken for a top-of-stack kind.
    const std::type_info& kind = typeid(state);
    for (const std::type_info* top : kinds)
        if (*top == kind) return true;
    return false;
}

const char* const kCompareFunctionNames[] = {"NEVER",   "LESS",     "EQUAL",  "LEQUAL",
                                             "GREATER", "NOTEQUAL", "GEQUAL", "ALWAYS"};

}  // namespace

const KyrEnumeration kKyrCompareFunctionValues{kCompareFunctionNames, 8};

KyrDefaultStateEntry::KyrDefaultStateEntry(KyrRenderState* (*make)()) { Makers().push_back(make); }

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
    // Slot 0 holds the default, so kSlots - 1 pushed states fit. Further pushes are only counted,
    // and Pop uses up that count first, which keeps the real entries lined up with their own pops.
    if (depth_[t] + 1 >= kSlots) {
        ++not_pushed_[t];
        return;
    }
    slots_[t][size_t(++depth_[t])] = state;
    resolved_types_ &= ~(1u << t);
    // The union cached at this depth may come from a state popped earlier: push A, pop A, push B
    // lands on depth 1 again. Unions at smaller depths remain right, since the slots below are
    // unchanged.
    if (type == KyrRenderState::LIGHT) light_unions_[size_t(depth_[t])].Reset();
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
        resolved_types_ &= ~(1u << t);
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
    // The default's virtual Combine decides, not that of the pushed states.
    return fallback ? fallback->Combine(slots, depth_[t]) : slots[depth_[t]];
}

void KyrStateStack::BeginPass() {
    if (open_passes_++ > 0) return;
    ChooseRules();
    Forget();
}

void KyrStateStack::EndPass() {
    if (--open_passes_ == 0) Forget();
}

void KyrStateStack::ChooseRules() {
    kept_types_ = 0;
    for (int32_t type = 0; type < KyrRenderState::kTypeCount; ++type) {
        const size_t t = static_cast<size_t>(type);
        KyrRenderState* fallback = KyrRenderState::GetDefault(type);
        defaults_[t] = fallback;
        // A missing default also counts as kTop: ResolveKept then gives null on an empty stack and
        // the top state otherwise, as Resolve does.
        if (!fallback || CombinesToTop(*fallback))
            rules_[t] = Rule::kTop;
        else if (type == KyrRenderState::LIGHT && typeid(*fallback) == typeid(KyrLightState))
            rules_[t] = Rule::kLightUnion;
        else
            rules_[t] = Rule::kOwnCombine;
        // An unrecognised Combine could give a different answer at each call, so its kind is left
        // out of the cache.
        if (rules_[t] != Rule::kOwnCombine) kept_types_ |= 1u << t;
    }
}

void KyrStateStack::Forget() {
    resolved_types_ = 0;
    for (auto& unions : light_unions_) unions.Reset();
}

KyrRenderState* KyrStateStack::ResolveKept(size_t t) {
    const int32_t depth = depth_[t];
    if (depth == 0) return defaults_[t];
    if (rules_[t] == Rule::kTop) return slots_[t][size_t(depth)];
    KyrRef<KyrRenderState>& combined = light_unions_[size_t(depth)];
    // Combine makes a new light state, so it is held here and reused until a push to this depth or
    // the end of the outermost pass.
    if (!combined) combined = defaults_[t]->Combine(slots_[t].data(), depth);
    return combined.Get();
}

void KyrStateStack::ResolveInto(Resolved& effective) {
    if (open_passes_ == 0) {
        for (size_t t = 0; t < effective.size(); ++t) effective[t] = Resolve(static_cast<int32_t>(t));
        return;
    }
    // With kept bits 0111 and resolved bits 0101, only type 1 is resolved again; when the masks
    // match, the loop is skipped.
    if (resolved_types_ != kept_types_) {
        for (size_t t = 0; t < resolved_.size(); ++t)
            if ((kept_types_ & ~resolved_types_) & (1u << t)) resolved_[t] = ResolveKept(t);
        resolved_types_ = kept_types_;
    }
    for (size_t t = 0; t < effective.size(); ++t) {
        KyrRenderState* state = (kept_types_ & (1u << t)) ? resolved_[t] : Resolve(static_cast<int32_t>(t));
        // Writing only what changed spares the counts of shared states.
        if (effective[t].Get() != state) effective[t] = state;
    }
}

}  // namespace vistrada
