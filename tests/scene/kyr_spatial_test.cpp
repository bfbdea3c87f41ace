// The spatial hierarchy: world transforms and bounds against hand-computed
// values, child slots, the render-state stack, the draw traversal and the node
// kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/nodes/kyr_billboard_node.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_camera_target_node.h"
#include "scene/nodes/kyr_dlod_node.h"
#include "scene/nodes/kyr_light_node.h"
#include "scene/nodes/kyr_light_target_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/nodes/kyr_switch_node.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

using testing::RecordingRenderer;
using testing::TestController;
using testing::TestEffect;
using testing::TestLight;
using testing::TestState;

// The tolerance is absolute and applies to each component by itself. Neighbouring floats near 100
// are about 8e-6 apart, so at that size the default 1e-5 leaves room for one rounding step, while
// near 1 it leaves room for many.
void ExpectNear(const KyrVector3f& actual, const KyrVector3f& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A quaternion holds the cosine and sine of half the angle, and for 90 degrees both are cos 45 =
// sin 45 = sqrt(0.5). The axis must have unit length, or the result is no pure rotation.
// QuarterTurn(0, 0, 1) takes x to y.
KyrQuaternion QuarterTurn(float x, float y, float z) {
    const float s = std::sqrt(0.5f);
    return {s, s * x, s * y, s * z};
}

// Returns a bare pointer, so the caller has to attach the mesh to a parent or put it in a KyrRef.
// The name matters in the draw tests, where the renderer logs it as "mesh" plus the name.
KyrTriMesh* Mesh(const char* name) {
    auto* mesh = new KyrTriMesh();
    mesh->SetName(name);
    return mesh;
}

// ---- World transforms and bounds ----

TEST(KyrSpatial, WorldTransformsComposeDownTheTree) {
    KyrRef<KyrNode> root = new KyrNode();
    root->Local().translate = {1, 2, 3};
    auto* turned = new KyrNode();
    turned->Local().rotate = QuarterTurn(0, 0, 1);
    turned->Local().translate = {1, 0, 0};
    root->AttachChild(turned);
    auto* leaf = new KyrNode();
    leaf->Local().translate = {1, 0, 0};
    turned->AttachChild(leaf);
    root->UpdateGeometricState(0.0f, true);
    // (1,0,0) turned a quarter about z is (0,1,0); plus (1,0,0) and (1,2,3).
    ExpectNear(leaf->GetWorld().TransformPoint({0, 0, 0}), {2, 3, 3});
    // Traced outwards: (1,0,0) plus the leaf's (1,0,0) is (2,0,0), the quarter turn makes it
    // (0,2,0), and adding (1,0,0) and (1,2,3) gives (2,4,3).
    ExpectNear(leaf->GetWorld().TransformPoint({1, 0, 0}), {2, 4, 3});
    // Only translations: world = parent.world · T(local translate).
    EXPECT_EQ(root->GetWorld(), KyrMatrix4::Translation({1, 2, 3}));
}

TEST(KyrSpatial, OffsetTransformsMoveTheOwnContentButNotTheChildren) {
    KyrRef<KyrCameraNode> node = new KyrCameraNode(new KyrCamera());
    node->Local().rotate = QuarterTurn(0, 1, 0);  // the node's z axis points along world x
    // The offset is read in the node's own turned frame, so 5 along its z axis comes out as
    // (5,0,0) in the world. Only the offset world and the camera placed by it show this; the
    // node's world and the child stay at the origin.
    node->Offset().translate = {0, 0, 5};
    auto* child = new KyrNode();
    node->AttachChild(child);
    node->UpdateGeometricState(0.0f, true);
    ExpectNear(node->GetWorld().Translation(), {0, 0, 0});
    ExpectNear(node->GetOffsetWorld().Translation(), {5, 0, 0});
    ExpectNear(child->GetWorld().Translation(), {0, 0, 0});
    ExpectNear(node->GetCamera()->GetLocation(), {5, 0, 0});
}

TEST(KyrSpatial, ScaleActsAlongTheRotatedAxes) {
    KyrRef<KyrNode> node = new KyrNode();
    node->Local().scale = {2, 1, 1};
    node->UpdateGeometricState(0.0f, true);
    ExpectNear(node->GetWorld().TransformPoint({1, 1, 0}), {2, 1, 0});
    // Turning the scale axes a quarter about z puts the factor 2, set for x, on y. The point
    // itself is not turned, so (1,1,0) becomes (1,2,0) and not (2,1,0).
    node->Local().scale_rotation = QuarterTurn(0, 0, 1);
    node->UpdateGeometricState(0.0f, true);
    ExpectNear(node->GetWorld().TransformPoint({1, 1, 0}), {1, 2, 0});
}

TEST(KyrSpatial, BoundsMergeUpwardsAndPropagateToTheRoot) {
    KyrRef<KyrNode> root = new KyrNode();
    auto* group = new KyrNode();
    root->AttachChild(group);
    KyrTriMesh* a = Mesh("a");
    a->SetModelBound({{1, 0, 0}, 1});
    a->Local().translate = {0, 0, 2};
    a->Local().rotate = QuarterTurn(0, 0, 1);
    // An uneven scale shows how a bound is carried to the world: the largest factor, 3, multiplies
    // both the radius and the centre's distance, so the sphere stays a sphere. Scaling axis by
    // axis would have put the centre at (0,1,2).
    a->Local().scale = {1, 3, 2};
    KyrTriMesh* b = Mesh("b");
    b->SetModelBound({{0, 0, 0}, 1});
    b->Local().translate = {10, 0, 0};
    group->AttachChild(a);
    group->AttachChild(b);
    root->UpdateGeometricState(0.0f, true);
    // a: centre 3 · R(q) · (1,0,0) + (0,0,2) = (0,3,2), radius 3.
    ExpectNear(a->GetNodeBound().center, {0, 3, 2});
    EXPECT_FLOAT_EQ(a->GetNodeBound().radius, 3.0f);
    // The expected sphere comes from MergeSpheres itself, so the test checks which bounds are
    // merged and how far they travel, not the merging formula. The root has the group as its only
    // child and must therefore end with the same radius.
    const KyrSphere merged = MergeSpheres(b->GetNodeBound(), a->GetNodeBound());
    ExpectNear(group->GetNodeBound().center, merged.center);
    EXPECT_FLOAT_EQ(root->GetNodeBound().radius, merged.radius);

    // Moving b and updating only b carries the new bound up to the root.
    b->Local().translate = {-10, 0, 0};
    b->UpdateGeometricState(0.0f, true);
    EXPECT_FLOAT_EQ(root->GetNodeBound().radius, MergeSpheres(b->GetNodeBound(), a->GetNodeBound()).radius);
    ExpectNear(root->GetNodeBound().center, group->GetNodeBound().center);

    // A node without children keeps its bound.
    KyrRef<KyrNode> empty = new KyrNode();
    empty->SetNodeBound({{1, 1, 1}, 4});
    empty->UpdateGeometricState(0.0f, true);
    EXPECT_EQ(empty->GetNodeBound().radius, 4.0f);
}

TEST(KyrSpatial, PickDescendsWhereTheRayMeetsTheBound) {
    // Logs itself without testing a bound, so an entry in the results means exactly that the
    // parent's Pick went down to its children.
    struct PickRecorder : KyrNode {
        void Pick(const KyrVector3f&, const KyrVector3f&, std::vector<KyrSpatial*>& results) override {
            results.push_back(this);
        }
    };
    KyrRef<KyrNode> root = new KyrNode();
    // Set by hand, since no geometric update runs here to compute it.
    root->SetNodeBound({{0, 0, 0}, 1});
    root->AttachChild(new PickRecorder());
    std::vector<KyrSpatial*> results;
    root->Pick({0, 0, 5}, {0, 0, -1}, results);
    EXPECT_EQ(results.size(), 1u);
    // The same origin, but facing away: the sphere lies behind the ray, so a test against the
    // whole line would wrongly hit. Results are appended to the same vector, and its size staying
    // at 1 shows that nothing was added.
    root->Pick({0, 0, 5}, {0, 0, 1}, results);
    EXPECT_EQ(results.size(), 1u);
}

// ---- Update passes ----

TEST(KyrSpatial, EachPassRunsTheControllersOfItsMode) {
    // All controllers append to this one log, so its order is the order in which they ran. It is
    // declared before the root and so outlives the controllers that point to it.
    std::vector<std::string> log;
    KyrRef<KyrNode> root = new KyrNode();
    auto* child = new KyrNode();
    root->AttachChild(child);
    const auto attach = [&](KyrObject* object, const char* name, int32_t mode) {
        auto* controller = new TestController();
        controller->SetName(name);
        controller->SetMode(mode);
        controller->log = &log;
        object->AttachController(controller);
    };
    attach(root.Get(), "root pre", KyrController::PREPROCESS);
    attach(root.Get(), "root transform", KyrController::TRANSFORM);
    attach(root.Get(), "root post", KyrController::POSTPROCESS);
    attach(child, "child pre", KyrController::PREPROCESS);
    attach(child, "child transform", KyrController::TRANSFORM);
    // The state's controller is given the postprocess mode and the effect's the preprocess mode on
    // purpose: neither runs in the pass its mode names, both run during the geometric update of
    // the spatial that holds them.
    auto* state = new TestState(KyrRenderState::FOG);
    attach(state, "state (any mode)", KyrController::POSTPROCESS);
    child->SetState(state);
    auto* effect = new TestEffect();
    attach(effect, "effect (any mode)", KyrController::PREPROCESS);
    child->AttachEffect(effect);

    root->RunPreprocess(1.0f);
    root->UpdateGeometricState(1.0f, true);
    root->RunPostprocess(1.0f);
    // Within the geometric update a parent's transform controllers come before anything of its
    // child. At the child, the states go first, then the effects, then its own transform
    // controllers.
    EXPECT_EQ(log, (std::vector<std::string>{"root pre", "child pre", "root transform", "state (any mode)",
                                             "effect (any mode)", "child transform", "root post"}));
    // Three passes ran, yet states and effects count one update, because the geometric pass alone
    // reaches them.
    EXPECT_EQ(state->time_updates, 1);
    EXPECT_EQ(effect->updates, 1);
    EXPECT_EQ(child->GetUpdateTime(), 1.0f);
}

TEST(KyrSpatial, TransformControllersWriteBeforeTheWorldIsComposed) {
    struct Mover : TestController {
        bool Update(float time) override {
            // The cast relies on the controller being attached to a spatial, as it is below.
            static_cast<KyrSpatial*>(GetObject())->Local().translate = {time, 0, 0};
            return false;
        }
    };
    KyrRef<KyrNode> node = new KyrNode();
    node->AttachController(new Mover());
    // A single pass has to be enough. If controllers ran after the world was composed, the node
    // would still be at the origin and reach (3,0,0) one frame late.
    node->UpdateGeometricState(3.0f, true);
    ExpectNear(node->GetWorld().Translation(), {3, 0, 0});
}

// ---- Children ----

TEST(KyrNode, ChildSlots) {
    // One slot, growing by one, so the second attachment already forces the node to grow. The
    // children are held by references of their own, which keeps them alive for the checks after
    // they are detached.
    KyrRef<KyrNode> node = new KyrNode(1, 1);
    KyrRef<KyrNode> a = new KyrNode();
    KyrRef<KyrNode> b = new KyrNode();
    KyrRef<KyrNode> c = new KyrNode();
    EXPECT_EQ(node->AttachChild(a.Get()), 0);
    EXPECT_EQ(node->AttachChild(b.Get()), 1);
    EXPECT_EQ(node->GetQuantity(), 2);
    // Returns the index of the slot it emptied, or -1 when the spatial is not a child, as the
    // repeated call shows. The slot itself remains and later children keep their indices.
    EXPECT_EQ(node->DetachChild(a.Get()), 0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(node->DetachChild(a.Get()), -1);
    EXPECT_EQ(node->AttachChild(c.Get()), 0);  // reuses the empty slot
    EXPECT_EQ(node->GetUsed(), 2);

    // The replaced child is handed back to the caller and has lost its parent by then. The spatial
    // put in its place was detached earlier and has no other parent.
    KyrRef<KyrSpatial> previous = node->SetChild(1, a.Get());
    EXPECT_EQ(previous.Get(), b.Get());
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(a->GetParent(), node.Get());
    EXPECT_FALSE(node->SetChild(4, b.Get()));  // beyond: grows to 4 + grow by
    EXPECT_EQ(node->GetQuantity(), 5);
    EXPECT_EQ(node->GetChild(4), b.Get());
    // Slots 0, 1 and 4 are filled while 2 and 3 are empty: the used count is 3 although the
    // quantity is 5. Code that walks the children by quantity must expect null slots.
    EXPECT_EQ(node->GetUsed(), 3);
    EXPECT_EQ(node->GetChild(7), nullptr);
    EXPECT_EQ(node->GetChild(-1), nullptr);
    EXPECT_EQ(node->DetachChildAt(4).Get(), b.Get());
    EXPECT_FALSE(node->DetachChildAt(4));
    EXPECT_EQ(node->GetUsed(), 2);

    // A grow-by of 0 still makes room.
    KyrRef<KyrNode> stubborn = new KyrNode(0, 0);
    EXPECT_EQ(stubborn->AttachChild(b.Get()), 0);
    EXPECT_EQ(stubborn->GetChild(0), b.Get());
}

TEST(KyrNode, AChildThatOutlivesItsParentForgetsIt) {
    KyrRef<KyrNode> child = new KyrNode();
    KyrRef<KyrNode> parent = new KyrNode();
    parent->AttachChild(child.Get());
    // This drops the parent's last reference and destroys it, while the child lives on through its
    // own. The child's pointer to its parent does not keep the parent alive, so the parent has to
    // clear it on the way out.
    parent.Reset();
    EXPECT_EQ(child->GetParent(), nullptr);
    // An update hands the new bound to the parent, so a stale parent pointer would be followed
    // here into freed memory.
    child->UpdateGeometricState(0.0f, true);
}

// ---- Render states ----

TEST(KyrStateStack, PushesStopAt127AndPopOnlyWhatWasPushed) {
    KyrStateStack stack;
    std::vector<KyrRef<TestState>> states;
    for (int i = 0; i < 200; ++i) {
        states.emplace_back(new TestState(KyrRenderState::ALPHA));
        stack.Push(states.back().Get());
    }
    // The first push lands in slot 1, so push number 127, states[126], fills slot 127. The
    // remaining 200 - 127 = 73 pushes change nothing.
    EXPECT_EQ(stack.GetDepth(KyrRenderState::ALPHA), 127);
    EXPECT_EQ(stack.GetSlots(KyrRenderState::ALPHA)[127], states[126].Get());
    EXPECT_EQ(stack.Resolve(KyrRenderState::ALPHA), states[126].Get());
    // These are 127 pops. The first 73, for states[199] down to states[127], match pushes that
    // were ignored and must do nothing; the other 54 bring the depth from 127 to 73. A pop that
    // simply lowered the depth would have emptied the stack.
    for (int i = 199; i >= 73; --i) stack.Pop(states[size_t(i)].Get());
    EXPECT_EQ(stack.GetDepth(KyrRenderState::ALPHA), 73);  // the first 73 are still there
    EXPECT_EQ(stack.Resolve(KyrRenderState::ALPHA), states[72].Get());
    for (int i = 72; i >= 0; --i) stack.Pop(states[size_t(i)].Get());
    EXPECT_EQ(stack.GetDepth(KyrRenderState::ALPHA), 0);
    // A pop on an empty stack leaves the depth at 0 instead of going negative.
    stack.Pop(states[0].Get());
    EXPECT_EQ(stack.GetDepth(KyrRenderState::ALPHA), 0);
}

class RenderStates : public ::testing::Test {
protected:
    // Each default is named after its type number, so a test can tell from the name which type was
    // filled in: "default 3" is the one for CULL.
    void SetUp() override {
        for (int t = 0; t < KyrRenderState::kTypeCount; ++t)
            KyrRenderState::SetDefault(t, new TestState(t, ("default " + std::to_string(t)).c_str()));
    }
    // The defaults are static and would otherwise stay set for the tests that run afterwards.
    void TearDown() override {
        KyrRenderState::ResetDefaults();
    }
};

TEST_F(RenderStates, TheNearestAttachmentWinsAndTheDefaultsFillTheRest) {
    KyrRef<KyrNode> root = new KyrNode();
    root->SetState(new TestState(KyrRenderState::ALPHA, "far alpha"));
    root->SetState(new TestState(KyrRenderState::FOG, "fog"));
    auto* group = new KyrNode();
    group->SetState(new TestState(KyrRenderState::ALPHA, "near alpha"));
    root->AttachChild(group);
    KyrTriMesh* near = Mesh("near");
    KyrTriMesh* far = Mesh("far");
    group->AttachChild(near);
    root->AttachChild(far);
    root->UpdateRenderStates();
    EXPECT_STREQ(near->GetEffectiveState(KyrRenderState::ALPHA)->GetName(), "near alpha");
    EXPECT_STREQ(near->GetEffectiveState(KyrRenderState::FOG)->GetName(), "fog");
    EXPECT_STREQ(near->GetEffectiveState(KyrRenderState::CULL)->GetName(), "default 3");
    EXPECT_STREQ(far->GetEffectiveState(KyrRenderState::ALPHA)->GetName(), "far alpha");

    // Starting below the root still sees the states above.
    group->SetState(new TestState(KyrRenderState::CULL, "cull"));
    // The update starts at the group, so it must first collect the states of its ancestors, from
    // the root down. Without that the fog would fall back to its default.
    group->UpdateRenderStates();
    EXPECT_STREQ(near->GetEffectiveState(KyrRenderState::FOG)->GetName(), "fog");
    EXPECT_STREQ(near->GetEffectiveState(KyrRenderState::CULL)->GetName(), "cull");
}

TEST_F(RenderStates, TwoHundredNestedStatesResolveToThe127th) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrNode* level = root.Get();
    std::vector<TestState*> states;
    // Every level carries its own alpha state and the meshes hang below the last one. The nearest
    // state is states[199], but the stack is full after states[126], and that one is what they
    // get.
    for (int i = 0; i < 200; ++i) {
        states.push_back(new TestState(KyrRenderState::ALPHA));
        level->SetState(states.back());
        auto* child = new KyrNode();
        level->AttachChild(child);
        level = child;
    }
    KyrTriMesh* deep = Mesh("deep");
    // Resolved after the first mesh, it shows that visiting a leaf leaves the stack as it was.
    KyrTriMesh* sibling = Mesh("sibling");
    level->AttachChild(deep);
    level->AttachChild(sibling);
    root->UpdateRenderStates();
    EXPECT_EQ(deep->GetEffectiveState(KyrRenderState::ALPHA), states[126]);
    EXPECT_EQ(sibling->GetEffectiveState(KyrRenderState::ALPHA), states[126]);
}

TEST(KyrSpatial, SetStateReplacesTheStateOfTheSameType) {
    KyrRef<KyrNode> node = new KyrNode();
    KyrRef<TestState> first = new TestState(KyrRenderState::FOG, "first");
    // Nothing of this type was attached before, so there is no old state to return. The next call
    // returns this one, and the count stays at 1 because it replaces and does not add.
    EXPECT_FALSE(node->SetState(first.Get()));
    EXPECT_EQ(node->SetState(new TestState(KyrRenderState::FOG, "second")).Get(), first.Get());
    EXPECT_EQ(node->GetStateCount(), 1);
    node->SetState(new TestState(KyrRenderState::ALPHA, "alpha"));
    EXPECT_STREQ(node->GetState(KyrRenderState::FOG)->GetName(), "second");
    EXPECT_STREQ(node->RemoveState(KyrRenderState::ALPHA)->GetName(), "alpha");
    EXPECT_EQ(node->GetState(KyrRenderState::ALPHA), nullptr);
    // The search by name covers the attached states as well as the spatials.
    EXPECT_EQ(node->FindByName("second"), node->GetState(KyrRenderState::FOG));
}

TEST(KyrSpatial, EffectsAttachToOneSpatial) {
    KyrRef<KyrNode> a = new KyrNode();
    KyrRef<KyrNode> b = new KyrNode();
    KyrRef<TestEffect> first = new TestEffect();
    KyrRef<TestEffect> second = new TestEffect();
    EXPECT_TRUE(a->AttachEffect(first.Get()));
    EXPECT_TRUE(a->AttachEffect(second.Get()));
    // An effect has one target, and this one already belongs to the other node, so the attachment
    // is refused until it is removed there.
    EXPECT_FALSE(b->AttachEffect(first.Get()));
    // New effects go to the end of the list, so they keep the order of attachment.
    EXPECT_EQ(a->GetEffects()->GetNext(), second.Get());
    RecordingRenderer renderer;
    a->DrawEffects(renderer);
    EXPECT_EQ(first->draws + second->draws, 2);
    EXPECT_TRUE(a->RemoveEffect(first.Get()));
    EXPECT_EQ(first->GetTarget(), nullptr);
    EXPECT_EQ(a->GetEffects(), second.Get());
    EXPECT_FALSE(a->RemoveEffect(first.Get()));
    // Destroying the spatial clears the target of an effect that outlives it, just as a node does
    // for its children.
    a.Reset();
    EXPECT_EQ(second->GetTarget(), nullptr);
}

// ---- Drawing ----

class DrawTraversal : public ::testing::Test {
protected:
    // Members are built before the constructor's body runs, so the camera exists here. It is
    // declared first and therefore destroyed last, after the renderer that uses it.
    DrawTraversal() { renderer_.SetCamera(camera_.Get()); }
    KyrRef<KyrCamera> camera_ = new KyrCamera();
    RecordingRenderer renderer_;
};

TEST_F(DrawTraversal, ChildrenDrawInSlotOrderSkippingCulledAndInvisibleSubtrees) {
    KyrRef<KyrNode> root = new KyrNode();
    root->AttachChild(Mesh("a"));
    auto* hidden = new KyrNode();
    hidden->SetVisible(false);
    hidden->AttachChild(Mesh("hidden"));
    root->AttachChild(hidden);
    auto* culled = new KyrNode();
    culled->SetForceCull(true);
    // Being visible does not undo the forced cull, even when it is set afterwards.
    culled->SetVisible(true);
    culled->AttachChild(Mesh("culled"));
    root->AttachChild(culled);
    // Placed behind both skipped subtrees to show that skipping one does not end the walk over its
    // siblings.
    auto* line = new KyrPolyline();
    line->SetName("line");
    root->AttachChild(line);
    renderer_.DrawScene(*root);
    EXPECT_EQ(renderer_.Drawn(), (std::vector<std::string>{"mesh a", "polyline line"}));

    // Without a camera the traversal draws nothing at all, which is why the fixture sets one.
    RecordingRenderer no_camera;
    no_camera.DrawScene(*root);
    EXPECT_TRUE(no_camera.calls.empty());
}

TEST_F(DrawTraversal, TheCameraPlaneStateIsRestoredAroundEverySubtree) {
    struct Scribbler : RecordingRenderer {
        void DrawTriMesh(KyrTriMesh& mesh) override {
            // Spoils the camera's plane state in the middle of the traversal. The value set before
            // drawing must differ from this 0, or the check could not tell a restored state from a
            // spoiled one.
            GetCamera()->SetPlaneState(0);
            RecordingRenderer::DrawTriMesh(mesh);
        }
    };
    Scribbler renderer;
    renderer.SetCamera(camera_.Get());
    camera_->SetPlaneState(0x3F);
    KyrRef<KyrTriMesh> mesh = Mesh("m");
    renderer.DrawScene(*mesh);
    EXPECT_EQ(camera_->GetPlaneState(), 0x3Fu);
}

TEST_F(DrawTraversal, ASwitchNodeDrawsItsActiveChildButUpdatesThemAll) {
    KyrRef<KyrSwitchNode> node = new KyrSwitchNode();
    KyrTriMesh* a = Mesh("a");
    KyrTriMesh* b = Mesh("b");
    b->Local().translate = {0, 7, 0};
    node->AttachChild(a);
    node->AttachChild(b);
    // The inactive child gets its world too, so switching to it draws it in the right place
    // without another update.
    node->UpdateGeometricState(0.0f, true);
    ExpectNear(b->GetWorld().Translation(), {0, 7, 0});
    renderer_.DrawScene(*node);
    EXPECT_TRUE(renderer_.Drawn().empty());
    node->SetActiveChild(1);
    renderer_.DrawScene(*node);
    // An index past the two children draws nothing, and so did the node before any child was made
    // active. The log gathers all three draws, so its single entry comes from the middle one.
    node->SetActiveChild(9);
    renderer_.DrawScene(*node);
    EXPECT_EQ(renderer_.Drawn(), (std::vector<std::string>{"mesh b"}));
}

TEST_F(DrawTraversal, StatesAreAppliedOnceResolvedWithDitherBeforeCull) {
    // This fixture sets no defaults itself, so the test fills the shared table here and has to
    // reset it at its end.
    for (int t = 0; t < KyrRenderState::kTypeCount; ++t)
        KyrRenderState::SetDefault(t, new TestState(t, ("default " + std::to_string(t)).c_str()));
    KyrRef<KyrNode> root = new KyrNode();
    root->SetState(new TestState(KyrRenderState::ALPHA, "alpha"));
    root->AttachChild(Mesh("m"));
    renderer_.DrawScene(*root);
    EXPECT_EQ(renderer_.calls, (std::vector<std::string>{"mesh m"}));  // not resolved yet
    renderer_.calls.clear();
    root->UpdateRenderStates();
    renderer_.suppress_texture = true;
    renderer_.DrawScene(*root);
    // The states come in ascending type number and all before the mesh. The attached alpha stands
    // in place of default 0, and there is no default 9 while textures are suppressed.
    EXPECT_EQ(renderer_.calls,
              (std::vector<std::string>{"state alpha alpha", "state blending default 1", "state dither default 2",
                                        "state cull default 3", "state fog default 4", "state light default 5",
                                        "state material default 6", "state offset default 7",
                                        "state shade default 8", "state vertex color default 10",
                                        "state wireframe default 11", "state zbuffer default 12",
                                        "state cgfx default 13", "mesh m"}));
    renderer_.calls.clear();
    // With the override on, the renderer applies none of the resolved states but still draws the
    // mesh.
    renderer_.SetStateOverride(true);
    renderer_.DrawScene(*root);
    EXPECT_EQ(renderer_.calls, (std::vector<std::string>{"mesh m"}));
    KyrRenderState::ResetDefaults();
}

TEST_F(DrawTraversal, TheLevelOfDetailFollowsTheCameraDistance) {
    KyrRef<KyrNode> root = new KyrNode();
    root->Local().translate = {100, 0, 0};
    auto* lod = new KyrDlodNode();
    root->AttachChild(lod);
    // In the world the centre is 2 · (0,0,1) + (100,0,0) = (100,0,2). The node's scale stretches
    // the distance ranges by the same factor.
    lod->SetModelCenter({0, 0, 1});
    lod->Local().scale = {2, 2, 2};
    lod->AttachChild(Mesh("near"));
    lod->AttachChild(Mesh("far"));
    lod->SetModelDistance(0, 0, 5);   // world: [0, 10)
    lod->SetModelDistance(1, 5, 50);  // world: [10, 100)
    root->UpdateGeometricState(0.0f, true);
    struct Case {
        float z;
        std::vector<std::string> drawn;
    };
    // The camera sits straight above the centre at z = 2 + distance. Ranges include their near end
    // and exclude their far end: at 10 the second mesh takes over, and at 100 nothing is drawn.
    const Case cases[] = {{2 + 3, {"mesh near"}}, {2 + 10, {"mesh far"}}, {2 + 99, {"mesh far"}}, {2 + 100, {}}};
    for (const Case& c : cases) {
        // Only the camera moves between the cases. No geometric update follows, so the level has
        // to be chosen anew during each draw.
        camera_->SetFrame({100, 0, c.z}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
        renderer_.calls.clear();
        renderer_.DrawScene(*root);
        ExpectNear(lod->GetWorldCenter(), {100, 0, 2});
        EXPECT_EQ(renderer_.Drawn(), c.drawn) << c.z;
    }
}

TEST_F(DrawTraversal, ABillboardTurnsItsZAxisTowardsTheCamera) {
    KyrRef<KyrNode> root = new KyrNode();
    root->Local().translate = {0, 0, 10};
    auto* billboard = new KyrBillboardNode();
    root->AttachChild(billboard);
    auto* child = new KyrNode();
    child->Local().translate = {0, 0, 1};  // one unit along the billboard's z axis
    billboard->AttachChild(child);
    root->UpdateGeometricState(0.0f, true);

    // The direction from the billboard at (0,0,10) is +x, so its z axis turns there and the child
    // lands at (1,0,10). The turn is made while drawing, which is why the child's world is read
    // after the draw.
    camera_->SetFrame({5, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});  // along +x
    renderer_.DrawScene(*root);
    ExpectNear(child->GetWorld().Translation(), {1, 0, 10});

    // The billboard turns about y only, and from straight above the direction has no part in the
    // xz plane to turn towards. It then stands unturned, with the child at 10 + 1 = 11 in z, and
    // does not keep the previous turn.
    camera_->SetFrame({0, 9, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});  // straight above
    renderer_.DrawScene(*root);
    ExpectNear(child->GetWorld().Translation(), {0, 0, 11});
}

TEST(CameraAndLightNodes, TheyPassTheirTransformsOn) {
    KyrRef<KyrNode> root = new KyrNode();
    root->Local().translate = {1, 0, 0};
    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetCameraType(KyrCamera::TARGET);
    auto* camera_node = new KyrCameraNode(camera.Get());
    auto* target_node = new KyrCameraTargetNode(camera.Get());
    target_node->Local().translate = {0, 0, -5};
    root->AttachChild(camera_node);
    root->AttachChild(target_node);
    auto* light = new TestLight();
    auto* light_node = new KyrLightNode(light);
    // The light is placed by the offset world: (1,0,0) + (0,2,0) = (1,2,0).
    light_node->Offset().translate = {0, 2, 0};
    auto* light_target = new KyrLightTargetNode(light);
    light_target->Local().translate = {0, 0, 3};
    root->AttachChild(light_node);
    root->AttachChild(light_target);
    root->UpdateGeometricState(2.5f, true);
    root->UpdateGeometricState(2.5f, true);  // the camera node ran before its target the first time
    ExpectNear(camera->GetLocation(), {1, 0, 0});
    ExpectNear(camera->GetTargetLocation(), {1, 0, -5});
    EXPECT_FLOAT_EQ(camera->GetTargetDistance(), 5.0f);
    // The direction of a target camera is the plain difference between target and location, not a
    // unit vector, so its length equals the target distance of 5.
    EXPECT_FLOAT_EQ(camera->GetDirection().Length(), 5.0f);
    ExpectNear(light->world.Translation(), {1, 2, 0});
    ExpectNear(light->target.Translation(), {1, 0, 3});
    EXPECT_EQ(light->last_time, 2.5f);
    // A null name matches nothing, although the nodes here were never given names.
    EXPECT_EQ(root->FindByName(nullptr), nullptr);
    light->SetName("lamp");
    // The light is no child in the tree; the search reaches it through the node that holds it.
    EXPECT_EQ(root->FindByName("lamp"), light);
}

TEST(KyrCamera, AFreeCameraSetFromTheIdentityLooksDownMinusZ) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    // The frame takes left and up from the matrix's x and y axes as they are and the direction
    // from its z axis negated.
    camera->SetFrameFromMatrix(KyrMatrix4::Identity());
    ExpectNear(camera->GetDirection(), {0, 0, -1});
    ExpectNear(camera->GetLeft(), {1, 0, 0});
    ExpectNear(camera->GetUp(), {0, 1, 0});
}

}  // namespace
}  // namespace vistrada
