#include "scene/states/kyr_render_state.h"

#include <vector>

#include "scene/animation/kyr_controller.h"
#include "scene/core/kyr_factory_registry.h"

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
        defaults[size_t(state->GetStateType())] = state;
    }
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
