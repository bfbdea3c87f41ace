/*
 * Keeps a default state per type and reduces the states stacked along a path to one effective
 * state per type. Push and Pop find the stack from the state's own type, so each pushed state
 * needs a matching Pop on the way back. Resolve lets the default state combine the stacked ones.
 */
#include "scene/kyr_render_state.h"

#include "scene/animation/kyr_controller.h"

namespace vistrada {

namespace {

std::array<KyrRef<KyrRenderState>, KyrRenderState::kTypeCount>& Defaults() {
    static std::array<KyrRef<KyrRenderState>, KyrRenderState::kTypeCount> defaults;
    return defaults;
}

bool ValidType(int32_t type) { return type >= 0 && type < KyrRenderState::kTypeCount; }

}  // namespace

KyrRenderState* KyrRenderState::Combine(KyrRenderState* const* slots, int32_t depth) { return slots[depth]; }

void KyrRenderState::UpdateTime(float time) { UpdateControllers(time, -1); }

KyrRenderState* KyrRenderState::GetDefault(int32_t type) {
    return ValidType(type) ? Defaults()[static_cast<size_t>(type)].Get() : nullptr;
}

void KyrRenderState::SetDefault(int32_t type, KyrRenderState* state) {
    if (ValidType(type)) Defaults()[static_cast<size_t>(type)] = state;
}

KyrStateStack::KyrStateStack() {
    for (int32_t t = 0; t < KyrRenderState::kTypeCount; ++t) slots_[size_t(t)][0] = KyrRenderState::GetDefault(t);
}

void KyrStateStack::Push(KyrRenderState* state) {
    const int32_t type = state ? state->GetStateType() : -1;
    if (!ValidType(type)) return;
    const size_t t = static_cast<size_t>(type);
    // Slot 0 is the default's, so 127 states fit: at depth 127, 127 + 1 reaches 128 and the push
    // is only counted.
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
    // Pushes that did not fit are the latest, so they are undone first; otherwise a stored state
    // would leave too early.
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
    // The default serves as the object whose Combine is called; the stacked states are its input.
    return fallback ? fallback->Combine(slots, depth_[t]) : slots[depth_[t]];
}

}  // namespace vistrada
