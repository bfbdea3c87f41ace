// KyrRenderState: the base of the fourteen render-state kinds, the process-wide
// default state of each kind, and the state stack through which states
// attached along a path of the tree resolve into one effective state per kind.
#pragma once

#include <array>

#include "scene/kyr_object.h"

namespace vistrada {

class KyrRenderState : public KyrObject {
public:
    // State types: the index of a state in the state stack and in a
    // geometry's effective states.
    enum StateType : int32_t {
        ALPHA = 0,
        BLENDING = 1,
        DITHER = 2,
        CULL = 3,
        FOG = 4,
        LIGHT = 5,
        MATERIAL = 6,
        POLYGONOFFSET = 7,
        SHADE = 8,
        TEXTURE = 9,
        VERTEXCOLOR = 10,
        WIREFRAME = 11,
        ZBUFFER = 12,
        CGFX = 13,
    };
    static constexpr int kTypeCount = 14;

    static const KyrTypeRecord& ClassType() { return kKyrRenderStateType; }
    const KyrTypeRecord& GetType() const override { return kKyrRenderStateType; }

    // ---- Operations added by KyrRenderState, in slot order ----
    virtual int32_t GetStateType() const = 0;
    // The effective state for a geometry whose stack has `depth` states of
    // this type in `slots` (slot 0 the default): by default the top one.
    virtual KyrRenderState* Combine(KyrRenderState* const* slots, int32_t depth);
    // Update (time) of every attached controller, whatever its mode.
    virtual void UpdateTime(float time);

    // The default state of each type (none until one is set).
    static KyrRenderState* GetDefault(int32_t type);
    static void SetDefault(int32_t type, KyrRenderState* state);

protected:
    KyrRenderState() = default;
};

// The stack of states met on the way from the root to a geometry: for each
// type 128 slots and a depth; slot 0 holds the default state.
class KyrStateStack {
public:
    static constexpr int32_t kSlots = 128;

    // Every depth 0 with the defaults in slot 0.
    KyrStateStack();

    // Pushes the state at depth + 1 unless the depth would reach 128; a
    // state that was not pushed is also not popped, so the states pushed
    // below it stay in place.
    void Push(KyrRenderState* state);
    void Pop(KyrRenderState* state);

    int32_t GetDepth(int32_t type) const { return depth_[static_cast<size_t>(type)]; }
    KyrRenderState* const* GetSlots(int32_t type) const { return slots_[static_cast<size_t>(type)].data(); }
    // The effective state of a type: the default at depth 0, otherwise the
    // default state's Combine (the top state when there is no default).
    KyrRenderState* Resolve(int32_t type) const;

private:
    std::array<std::array<KyrRenderState*, kSlots>, KyrRenderState::kTypeCount> slots_{};
    std::array<int32_t, KyrRenderState::kTypeCount> depth_{};
    std::array<int32_t, KyrRenderState::kTypeCount> not_pushed_{};
};

}  // namespace vistrada
