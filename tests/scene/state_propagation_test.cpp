// The tree's render-state propagation, which shares what it resolved among
// siblings, against the plain walk that resolves every type for every
// geometry: random trees with random states (shared ones among them) at
// random levels, light states that overlap and overflow, propagation again
// after the attached states changed, from the root, from a subtree and with
// a stack the caller filled.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/nodes/kyr_node.h"
#include "scene/nodes/kyr_switch_node.h"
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
#include "tests/support/reference_state_propagation.h"

namespace vistrada {
namespace {

using testing::PropagateByReference;
using testing::ReferenceStates;

// An alpha state whose combine picks the farthest attachment instead of the
// nearest: a default with its own combine must still be asked.
class FarthestAlphaState : public KyrAlphaState {
public:
    KyrRenderState* Combine(KyrRenderState* const* slots, int32_t) override { return slots[1]; }
};

KyrRenderState* MakeState(int32_t type) {
    static const std::function<KyrRenderState*()> makers[KyrRenderState::kTypeCount] = {
        [] { return new KyrAlphaState(); },         [] { return new KyrBlendingState(); },
        [] { return new KyrDitherState(); },        [] { return new KyrCullState(); },
        [] { return new KyrFogState(); },           [] { return new KyrLightState(); },
        [] { return new KyrMaterialState(); },      [] { return new KyrPolygonOffsetState(); },
        [] { return new KyrShadeState(); },         [] { return new KyrTextureState(); },
        [] { return new KyrVertexColorState(); },   [] { return new KyrWireframeState(); },
        [] { return new KyrZBufferState(); },       [] { return new KyrCgFXState(); },
    };
    return makers[type]();
}

// A random scene: nodes and switch nodes holding meshes and further nodes,
// random states on nodes and meshes, some states shared between spatials,
// light states drawing from a pool of twelve lights (so that unions overlap
// and pass eight).
class RandomScene {
public:
    explicit RandomScene(uint32_t seed) : random_(seed) {
        for (int i = 0; i < 12; ++i) lights_.emplace_back(new KyrPointLight());
        root_ = new KyrNode();
        Decorate(*root_);
        Grow(*root_, 0);
    }

    KyrNode& Root() { return *root_; }
    const std::vector<KyrNode*>& Nodes() const { return nodes_; }

    // Changes what the next propagation must see: lights attached to and
    // detached from attached light states, states set on and removed from
    // spatials.
    void Change() {
        for (int n = 0; n < 4; ++n) {
            if (!light_states_.empty() && Chance(2)) {
                KyrLightState* state = light_states_[Pick(light_states_.size())];
                if (Chance(2))
                    state->AttachLight(lights_[Pick(lights_.size())].Get());
                else
                    state->DetachLightAt(int32_t(Pick(KyrLightState::kSlots)));
            } else {
                KyrSpatial* spatial = spatials_[Pick(spatials_.size())];
                const int32_t type = int32_t(Pick(KyrRenderState::kTypeCount));
                if (Chance(2))
                    spatial->RemoveState(type);
                else
                    spatial->SetState(NewState(type));
            }
        }
    }

    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
    bool Chance(int one_in) { return Pick(size_t(one_in)) == 0; }

private:
    void Grow(KyrNode& node, int level) {
        const size_t children = 1 + Pick(level < 4 ? 5 : 3);
        for (size_t i = 0; i < children; ++i) {
            KyrSpatial* child;
            if (level < 5 && Chance(3)) {
                // Room for more children than it gets: empty slots are skipped.
                const auto quantity = int32_t(Pick(8));
                KyrNode* inner = Chance(4) ? new KyrSwitchNode(quantity, 1) : new KyrNode(quantity, 1);
                child = inner;
                node.AttachChild(inner);
                Grow(*inner, level + 1);
            } else {
                child = new KyrTriMesh();
                node.AttachChild(child);
            }
            Decorate(*child);
        }
    }

    void Decorate(KyrSpatial& spatial) {
        spatials_.push_back(&spatial);
        if (auto* node = KyrCast<KyrNode>(&spatial)) nodes_.push_back(node);
        const size_t count = Chance(2) ? 0 : Pick(4);
        for (size_t i = 0; i < count; ++i) {
            const int32_t type = Chance(3) ? KyrRenderState::LIGHT : int32_t(Pick(KyrRenderState::kTypeCount));
            if (!shared_.empty() && Chance(4)) {
                KyrRenderState* shared = shared_[Pick(shared_.size())].Get();
                spatial.SetState(shared);
            } else {
                spatial.SetState(NewState(type));
            }
        }
    }

    KyrRenderState* NewState(int32_t type) {
        KyrRenderState* state = MakeState(type);
        if (auto* lights = KyrCast<KyrLightState>(state)) {
            const size_t count = Pick(5);
            for (size_t i = 0; i < count; ++i) lights->AttachLight(lights_[Pick(lights_.size())].Get());
            light_states_.push_back(lights);
        }
        shared_.emplace_back(state);
        return state;
    }

    std::mt19937 random_;
    std::vector<KyrRef<KyrPointLight>> lights_;
    std::vector<KyrRef<KyrRenderState>> shared_;
    std::vector<KyrLightState*> light_states_;
    std::vector<KyrSpatial*> spatials_;
    std::vector<KyrNode*> nodes_;
    KyrRef<KyrNode> root_;
};

std::vector<KyrLight*> Lights(const KyrRenderState* state) {
    std::vector<KyrLight*> lights;
    if (const auto* light_state = KyrCast<KyrLightState>(state))
        for (int32_t i = 0; i < KyrLightState::kSlots; ++i) lights.push_back(light_state->GetLight(i));
    return lights;
}

// Every geometry the reference met holds the states the reference resolved:
// the same object where the reference hands out an existing one, an equal
// light union where it combined a new one.
void ExpectSameEffectiveStates(const ReferenceStates& reference, const std::string& context) {
    ASSERT_EQ(reference.next, reference.geometries.size()) << context;
    for (size_t g = 0; g < reference.next; ++g) {
        for (int32_t t = 0; t < KyrRenderState::kTypeCount; ++t) {
            const KyrRenderState* expected = reference.effective[g][size_t(t)].Get();
            const KyrRenderState* actual = reference.geometries[g]->GetEffectiveState(t);
            const bool combined = expected && expected->GetReferences() == 1;  // only the reference holds it
            if (combined && t == KyrRenderState::LIGHT) {
                ASSERT_NE(actual, nullptr) << context;
                EXPECT_EQ(Lights(actual), Lights(expected)) << context << ", geometry " << g;
            } else {
                EXPECT_EQ(actual, expected) << context << ", geometry " << g << ", type " << t;
            }
        }
    }
}

// How the defaults stand during a case.
enum class Defaults { kBuiltIn, kLitDefaultLight, kOwnCombine };

class StatePropagation : public ::testing::TestWithParam<std::tuple<uint32_t, Defaults>> {
protected:
    void SetUp() override {
        const Defaults defaults = std::get<1>(GetParam());
        if (defaults == Defaults::kLitDefaultLight) {
            auto* lit = new KyrLightState();
            lit->AttachLight(new KyrPointLight());
            KyrRenderState::SetDefault(KyrRenderState::LIGHT, lit);
        } else if (defaults == Defaults::kOwnCombine) {
            KyrRenderState::SetDefault(KyrRenderState::ALPHA, new FarthestAlphaState());
        }
    }
    void TearDown() override { KyrRenderState::ResetDefaults(); }
};

TEST_P(StatePropagation, MatchesThePlainWalkFromTheRootAndFromSubtrees) {
    RandomScene scene(std::get<0>(GetParam()));
    for (int round = 0; round < 6; ++round) {
        KyrNode& start = round % 2 == 0 ? scene.Root() : *scene.Nodes()[scene.Pick(scene.Nodes().size())];
        start.UpdateRenderStates();
        ReferenceStates reference;
        PropagateByReference(start, reference);
        ExpectSameEffectiveStates(reference, "round " + std::to_string(round));
        scene.Change();
    }
}

TEST_P(StatePropagation, MatchesThePlainWalkWithTheCallersStack) {
    RandomScene scene(std::get<0>(GetParam()));
    KyrRef<KyrLightState> outer_lights = new KyrLightState();
    KyrRef<KyrAlphaState> outer_alpha = new KyrAlphaState();
    KyrStateStack stack;
    stack.Push(outer_lights.Get());
    stack.Push(outer_alpha.Get());
    for (int round = 0; round < 4; ++round) {
        // The same stack again, with a light that was not there before.
        outer_lights->AttachLight(new KyrPointLight());
        scene.Root().UpdateRenderStates(&stack);
        ReferenceStates reference;
        PropagateByReference(scene.Root(), stack, reference);
        ExpectSameEffectiveStates(reference, "round " + std::to_string(round));
        scene.Change();
    }
}

INSTANTIATE_TEST_SUITE_P(RandomTrees, StatePropagation,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u),
                                            ::testing::Values(Defaults::kBuiltIn, Defaults::kLitDefaultLight,
                                                              Defaults::kOwnCombine)));

// Light states and alpha states nested past the stack's 127 slots, with a
// mesh at every level: the ones that were not pushed are not seen, and the
// levels above them keep their unions.
TEST(StatePropagationDepth, NestingPastTheStackDepthMatchesThePlainWalk) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrNode* level = root.Get();
    for (int i = 0; i < 140; ++i) {
        auto* lights = new KyrLightState();
        if (i % 20 == 0 || i > 120) lights->AttachLight(new KyrPointLight());
        level->SetState(lights);
        level->SetState(new KyrAlphaState());
        level->AttachChild(new KyrTriMesh());
        auto* child = new KyrNode();
        level->AttachChild(child);
        level->AttachChild(new KyrTriMesh());  // after the deeper levels were popped
        level = child;
    }
    root->UpdateRenderStates();
    ReferenceStates reference;
    PropagateByReference(*root, reference);
    ExpectSameEffectiveStates(reference, "nested");
}

}  // namespace
}  // namespace vistrada
