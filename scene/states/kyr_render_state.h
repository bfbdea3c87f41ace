// KyrRenderState: the base of the fourteen render-state kinds, the process-wide
// default state of each kind, and the state stack through which states
// attached along a path of the tree resolve into one effective state per kind.
//
// Resolution: for each type, the default at depth 0, otherwise the default
// state's Combine over the stack's slots of that type: the top (the nearest
// attachment above the geometry) for every kind but the light state, whose
// Combine builds a new state holding the union of the lights on the path.
#pragma once

#include <array>

#include "scene/core/kyr_field.h"
#include "scene/core/kyr_object.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrRenderState);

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

    // The default state of each type: one default-constructed state of each
    // kind, made on first use and kept for the whole run. Never streamed.
    static KyrRenderState* GetDefault(int32_t type);
    // Replaces a default (tests stand their own states in); ResetDefaults
    // puts the built-in ones back.
    static void SetDefault(int32_t type, KyrRenderState* state);
    static void ResetDefaults();

    // The debug tree of a kind whose own fields are all in its field table:
    // the header, one line per field, then the object part.
    template <class State>
    static std::unique_ptr<KyrStringTree> BuildFieldStateTree(const KyrObject& object) {
        auto tree = std::make_unique<KyrStringTree>(TreeHeader(State::ClassType(), object));
        AppendFieldLines(*tree, object, State::Fields());
        tree->AppendChild(object.KyrObject::BuildStringTree(false));
        return tree;
    }

protected:
    KyrRenderState() = default;
};

// Registers the maker of a kind's default state at start-up, next to the
// kind's code: `KYR_DEFAULT_STATE(KyrFogState);`.
class KyrDefaultStateEntry {
public:
    explicit KyrDefaultStateEntry(KyrRenderState* (*make)());
};

#define KYR_DEFAULT_STATE(Class) \
    static const KyrDefaultStateEntry kyr_default_state_##Class{[]() -> KyrRenderState* { return new Class(); }}

// The compare functions of the alpha test and the depth test: NEVER, LESS,
// EQUAL, LEQUAL, GREATER, NOTEQUAL, GEQUAL, ALWAYS.
extern const KyrEnumeration kKyrCompareFunctionValues;

// The stack of states met on the way from the root to a geometry: for each
// type 128 slots and a depth; slot 0 holds the default state.
//
// Inside a propagation pass (BeginPass to EndPass, nested passes count as
// one) the stack remembers what it resolved, so that the siblings below one
// level share the work: a type stays resolved until a state of that type is
// pushed or popped, and the union of lights is kept per light depth and
// shared by every geometry below that level. Only the kinds whose combine is
// known (the top state, or the light union of a plain light state) are kept;
// a default standing in with its own combine is asked for every geometry.
class KyrStateStack {
public:
    static constexpr int32_t kSlots = 128;
    using Resolved = std::array<KyrRef<KyrRenderState>, KyrRenderState::kTypeCount>;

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
    // default state's Combine (the top state when there is no default). A
    // combined light state is new: the caller takes the first reference.
    KyrRenderState* Resolve(int32_t type) const;

    // Opening the outermost pass forgets what an earlier one kept (attached
    // states may have changed since); closing it lets the kept unions go.
    void BeginPass();
    void EndPass();
    // The effective state of every type, as Resolve gives it, written into
    // `effective` where it differs from what is there.
    void ResolveInto(Resolved& effective);

private:
    // How a type's effective state comes about, by the default's class.
    enum class Rule : uint8_t { kTop, kLightUnion, kOwnCombine };

    void ChooseRules();
    void Forget();
    // A kept type's effective state, from the slots and the light unions.
    KyrRenderState* ResolveKept(size_t type);

    std::array<std::array<KyrRenderState*, kSlots>, KyrRenderState::kTypeCount> slots_{};
    std::array<int32_t, KyrRenderState::kTypeCount> depth_{};
    std::array<int32_t, KyrRenderState::kTypeCount> not_pushed_{};

    // What an open pass keeps.
    int32_t open_passes_ = 0;
    std::array<Rule, KyrRenderState::kTypeCount> rules_{};
    std::array<KyrRenderState*, KyrRenderState::kTypeCount> defaults_{};
    std::array<KyrRenderState*, KyrRenderState::kTypeCount> resolved_{};
    uint32_t kept_types_ = 0;      // bit t: the pass keeps what type t resolves to
    uint32_t resolved_types_ = 0;  // bit t: resolved_[t] is current
    std::array<KyrRef<KyrRenderState>, kSlots> light_unions_;  // by light depth
};

}  // namespace vistrada
