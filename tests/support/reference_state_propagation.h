// Render-state propagation done the plain way, for the tests that check the
// tree's own propagation against it and for the benchmark's before-figure:
// a fresh stack holding the states from the root down to the start, every
// spatial pushing its states in list order and popping them in reverse, and
// each geometry resolving all fourteen types anew with KyrStateStack::Resolve
// (so every geometry below a light state gets a light union of its own).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "scene/geometry/kyr_geometry.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_render_state.h"

namespace vistrada::testing {

// The effective states of the geometries, in the order the walk meets them.
struct ReferenceStates {
    std::vector<KyrGeometry*> geometries;
    std::vector<KyrStateStack::Resolved> effective;
    size_t next = 0;
};

namespace reference_detail {

inline void Walk(KyrSpatial& spatial, KyrStateStack& stack, ReferenceStates& out) {
    std::array<KyrRenderState*, KyrRenderState::kTypeCount> pushed{};
    size_t count = 0;
    spatial.ForEachState([&](KyrRenderState* state) {
        stack.Push(state);
        if (count < pushed.size()) pushed[count++] = state;
    });
    if (auto* geometry = KyrCast<KyrGeometry>(&spatial)) {
        if (out.next == out.effective.size()) {
            out.effective.emplace_back();
            out.geometries.push_back(geometry);
        }
        KyrStateStack::Resolved& effective = out.effective[out.next];
        out.geometries[out.next++] = geometry;
        for (int32_t t = 0; t < KyrRenderState::kTypeCount; ++t) effective[size_t(t)] = stack.Resolve(t);
    } else if (auto* node = KyrCast<KyrNode>(&spatial)) {
        for (int32_t i = 0; i < node->GetQuantity(); ++i)
            if (KyrSpatial* child = node->GetChild(i)) Walk(*child, stack, out);
    }
    while (count > 0) stack.Pop(pushed[--count]);
}

}  // namespace reference_detail

// Propagates from `start` with the caller's stack into `out`, overwriting
// what an earlier call with the same tree left there (as the tree's own
// propagation overwrites the effective states).
inline void PropagateByReference(KyrSpatial& start, KyrStateStack& stack, ReferenceStates& out) {
    out.next = 0;
    reference_detail::Walk(start, stack, out);
}

// The same with a fresh stack holding the states above `start`.
inline void PropagateByReference(KyrSpatial& start, ReferenceStates& out) {
    auto stack = std::make_unique<KyrStateStack>();
    std::vector<KyrSpatial*> above;
    for (KyrSpatial* s = start.GetParent(); s; s = s->GetParent()) above.push_back(s);
    for (auto level = above.rbegin(); level != above.rend(); ++level)
        (*level)->ForEachState([&](KyrRenderState* state) { stack->Push(state); });
    PropagateByReference(start, *stack, out);
}

}  // namespace vistrada::testing
