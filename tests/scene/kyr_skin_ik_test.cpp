// The deforming controllers: skinning (bones, weights, offsets, the rest
// pose, vertices no bone names) and inverse kinematics (reaching, limits,
// damping, goal weights, visiting order), with their records and the broken
// ones a scene file may hold.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene/animation/kyr_ik_controller.h"
#include "scene/animation/kyr_ik_goal.h"
#include "scene/animation/kyr_ik_joint.h"
#include "scene/animation/kyr_skin_controller.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/nodes/kyr_node.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

using Influence = KyrSkinController::Influence;

constexpr float kPi = std::numbers::pi_v<float>;

// The rotation by `angle` about z.
KyrQuaternion TurnAboutZ(float angle) { return {std::cos(angle / 2), 0, 0, std::sin(angle / 2)}; }

void ExpectNear(const KyrVector3f& actual, const KyrVector3f& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// The frame order of the scene player: preprocess, world data, postprocess.
void UpdateFrame(KyrSpatial& root, float time = 0.0f) {
    root.RunPreprocess(time);
    root.UpdateGeometricState(time, true);
    root.RunPostprocess(time);
}

std::vector<uint8_t> Replace(std::vector<uint8_t> body, size_t dropped_tail, const testing::SceneBytes& tail) {
    body.resize(body.size() - dropped_tail);
    body.insert(body.end(), tail.bytes().begin(), tail.bytes().end());
    return body;
}

bool Loads(const std::vector<uint8_t>& body) {
    KyrStream stream;
    return stream.LoadBuffer(0, int32_t(body.size()), body.data());
}

// ---- Skinning ----

// A strip along x bent at x = 1 by two bones: bone A at the origin, bone B at
// (1, 0, 0) turned a quarter about z; the strip's own node is lifted by 2 in
// z, which only the vertex no bone names follows.
class SkinnedStrip : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = new KyrNode();
        bone_a_ = new KyrNode();
        bone_b_ = new KyrNode();
        bone_b_->Local().translate = {1, 0, 0};
        bone_b_->Local().rotate = TurnAboutZ(kPi / 2);
        root_->AttachChild(bone_a_);
        root_->AttachChild(bone_b_);
        strip_ = new KyrTriMesh();
        strip_->SetData(5, new KyrSmartVector3fDataContainer({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}, {9, 9, 9}}),
                        nullptr, nullptr);
        strip_->Local().translate = {0, 0, 2};
        root_->AttachChild(strip_);
        skin_ = new KyrSkinController();
        skin_->SetBones({bone_a_, bone_b_},
                        {{{0, 1.0f, {0, 0, 0}}, {1, 0.5f, {1, 0, 0}}, {4, 2.0f, {1, 1, 1}}},
                         {{1, 0.5f, {0, 0, 0}}, {2, 1.0f, {1, 0, 0}}}});
        strip_->AttachController(skin_);
    }

    const std::vector<KyrVector3f>& Positions() const { return strip_->GetVertices()->Elements(); }

    KyrRef<KyrNode> root_;
    KyrNode* bone_a_ = nullptr;
    KyrNode* bone_b_ = nullptr;
    KyrTriMesh* strip_ = nullptr;
    KyrSkinController* skin_ = nullptr;
};

TEST_F(SkinnedStrip, BonesBendTheStripAsWeightedOffsetsAdd) {
    EXPECT_EQ(skin_->GetMode(), KyrController::POSTPROCESS);
    UpdateFrame(*root_);
    ExpectNear(Positions()[0], {0, 0, 0});    // bone A alone
    ExpectNear(Positions()[1], {1, 0, 0});    // half of A's (1, 0, 0), half of B's origin
    ExpectNear(Positions()[2], {1, 1, 0});    // B's (1, 0, 0): turned up, moved to x = 1
    ExpectNear(Positions()[3], {5, 0, 2});    // no influence: the strip's own world
    ExpectNear(Positions()[4], {2, 2, 2});    // a weight of 2 is not normalised away
    EXPECT_TRUE(strip_->draws_in_world);
    // The bound follows the skinned vertices: the box (0..5, 0..2, 0..2).
    ExpectNear(strip_->GetModelBound().center, {2.5f, 1, 1});
}

TEST_F(SkinnedStrip, TheRestPoseIsCapturedOnceAndBonesMoveTheStripLater) {
    UpdateFrame(*root_);
    bone_b_->Local().rotate = TurnAboutZ(kPi);  // a half turn: (1, 0, 0) points back
    bone_a_->Local().translate = {0, 3, 0};
    UpdateFrame(*root_);
    ExpectNear(Positions()[0], {0, 3, 0});
    ExpectNear(Positions()[1], {1, 1.5f, 0});  // half of (1, 3, 0), half of (1, 0, 0)
    ExpectNear(Positions()[2], {0, 0, 0});
    ExpectNear(Positions()[3], {5, 0, 2});  // from the rest pose, not from last frame's
}

TEST_F(SkinnedStrip, AnInactiveSkinLeavesThePositionsButStillDrawsInWorld) {
    skin_->SetActive(false);
    UpdateFrame(*root_);
    EXPECT_TRUE(strip_->draws_in_world);
    ExpectNear(Positions()[2], {2, 0, 0});
    EXPECT_FALSE(skin_->IsPrepared());
}

TEST_F(SkinnedStrip, InfluencesOutsideTheMeshAndMissingBonesAreLeftOut) {
    // Vertex indices past either end, and a bone that is not there: the
    // vertices only the missing bone named follow the strip's own world.
    skin_->SetBones({bone_a_, nullptr}, {{{-1, 1.0f, {7, 7, 7}}, {5, 1.0f, {7, 7, 7}}, {0, 1.0f, {0, 0, 0}}},
                                         {{2, 1.0f, {1, 0, 0}}}});
    UpdateFrame(*root_);
    ExpectNear(Positions()[0], {0, 0, 0});
    ExpectNear(Positions()[2], {2, 0, 2});
    ExpectNear(Positions()[4], {9, 9, 11});
}

TEST_F(SkinnedStrip, ARecordKeepsBonesWeightsAndOffsets) {
    const std::vector<uint8_t> body = testing::SaveBody(root_.Get());
    KyrStream stream;
    ASSERT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data())) << stream.GetLastError();
    auto* root = KyrCast<KyrNode>(stream.GetObjectAt(0));
    auto* strip = KyrCast<KyrTriMesh>(root->GetChild(2));
    auto* skin = KyrCast<KyrSkinController>(strip->GetControllers());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetMode(), KyrController::POSTPROCESS);
    ASSERT_EQ(skin->GetBoneQuantity(), 2);
    EXPECT_EQ(skin->GetBone(1), root->GetChild(1));
    ASSERT_EQ(skin->GetInfluences(0).size(), 3u);
    EXPECT_EQ(skin->GetInfluences(0)[2].vertex, 4);
    EXPECT_EQ(skin->GetInfluences(0)[2].weight, 2.0f);
    EXPECT_EQ(skin->GetInfluences(0)[2].offset, (KyrVector3f{1, 1, 1}));
    // Controller fields, bone quantity, two links, two counts, five influences.
    EXPECT_EQ(skin->DiskUsed(), skin_->DiskUsed());
    KyrRef<KyrSkinController> bare = new KyrSkinController();
    EXPECT_EQ(skin->DiskUsed() - bare->DiskUsed(), 2 * 8 + 5 * 20);
    UpdateFrame(*root);
    ExpectNear(strip->GetVertices()->Elements()[2], {1, 1, 0});
    const std::string tree = stream.SaveText("skin", 1, true);
    EXPECT_NE(tree.find("bone quantity = 2"), std::string::npos);
    EXPECT_NE(tree.find(" (vertices influenced = 3)"), std::string::npos);
}

TEST(KyrSkinController, AMeshUnderItsOwnBoneLoadsAndABoneNothingHoldsIsDropped) {
    // The skeleton holds the mesh it skins: no reference cycle, the bones
    // are not held by the skin.
    KyrRef<KyrNode> skeleton = new KyrNode();
    skeleton->Local().translate = {0, 5, 0};
    KyrRef<KyrNode> loose_bone = new KyrNode();  // in no tree
    auto* mesh = new KyrTriMesh();
    mesh->SetData(2, new KyrSmartVector3fDataContainer({{0, 0, 0}, {1, 0, 0}}), nullptr, nullptr);
    skeleton->AttachChild(mesh);
    auto* skin = new KyrSkinController();
    skin->SetBones({skeleton.Get(), loose_bone.Get()}, {{{0, 1.0f, {0, 0, 0}}}, {{1, 1.0f, {0, 0, 0}}}});
    mesh->AttachController(skin);
    const std::vector<uint8_t> body = testing::SaveBody(skeleton.Get());
    KyrStream stream;
    ASSERT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data())) << stream.GetLastError();
    auto* root = KyrCast<KyrNode>(stream.GetObjectAt(0));
    auto* loaded = KyrCast<KyrSkinController>(root->GetChild(0)->GetControllers());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetBone(0), root);
    EXPECT_EQ(loaded->GetBone(1), nullptr);  // only the load held it
    UpdateFrame(*root);
    const auto& positions = static_cast<KyrTriMesh*>(root->GetChild(0))->GetVertices()->Elements();
    ExpectNear(positions[0], {0, 5, 0});
    ExpectNear(positions[1], {1, 5, 0});  // its bone is gone: the mesh's own world
}

TEST(KyrSkinController, CountsBeyondTheRecordFailTheLoad) {
    KyrRef<KyrSkinController> skin = new KyrSkinController();
    const std::vector<uint8_t> body = testing::SaveBody(skin.Get());  // ends with bone quantity 0
    using testing::SceneBytes;
    EXPECT_TRUE(Loads(Replace(body, 4, SceneBytes().i32(0))));
    EXPECT_TRUE(Loads(Replace(body, 4, SceneBytes().i32(1).u32(0).i32(1).i32(0).f32(1).f32(0).f32(0).f32(0))));
    EXPECT_FALSE(Loads(Replace(body, 4, SceneBytes().i32(-1))));
    EXPECT_FALSE(Loads(Replace(body, 4, SceneBytes().i32(0x7FFFFFFF).u32(0).i32(1))));
    // Every count alone would fit the bytes left; together they do not.
    SceneBytes many_counts;
    many_counts.i32(4).u32(0).u32(0).u32(0).u32(0).i32(3).i32(3).i32(3).i32(3);
    for (int i = 0; i < 3; ++i) many_counts.i32(0).f32(1).f32(0).f32(0).f32(0);
    EXPECT_FALSE(Loads(Replace(body, 4, many_counts)));
    EXPECT_FALSE(Loads(Replace(body, 4, SceneBytes().i32(1).u32(0).i32(-5))));
}

// ---- Inverse kinematics ----

// A chain of spatials under a root, each joint's spatial the child of the
// one before, and a target beside the chain. The controller runs on the root.
class IKChain : public ::testing::Test {
protected:
    KyrNode* AddJointSpatial(KyrVector3f local_translate) {
        auto* spatial = new KyrNode();
        spatial->Local().translate = local_translate;
        (spatials_.empty() ? root_.Get() : spatials_.back())->AttachChild(spatial);
        spatials_.push_back(spatial);
        return spatial;
    }
    KyrIKJoint* Joint(size_t index) { return joints_[index]; }
    // A joint at the root and one a unit along x, without freedom yet.
    void MakeArm() {
        AddJointSpatial({0, 0, 0});
        AddJointSpatial({1, 0, 0});
        MakeJoints();
    }
    // A fresh root for the next case of a table.
    void StartOver() {
        root_ = new KyrNode();
        spatials_.clear();
        joints_.clear();
    }
    void MakeJoints() {
        for (KyrNode* spatial : spatials_) joints_.push_back(new KyrIKJoint(spatial));
    }
    void SetTarget(KyrVector3f position) {
        target_ = new KyrNode();
        target_->Local().translate = position;
        root_->AttachChild(target_);
        root_->UpdateGeometricState(0.0f, true);  // the target's world is last frame's when the chain solves
    }
    KyrIKController* Solve(int32_t iterations, int32_t order, std::vector<KyrIKGoal*> goals = {}) {
        if (goals.empty()) goals.push_back(new KyrIKGoal(target_, spatials_.back()));
        std::vector<KyrIKJoint*> joints(joints_.begin(), joints_.end());
        auto* controller = new KyrIKController(joints, goals, iterations, order);
        root_->AttachController(controller);
        root_->UpdateGeometricState(0.0f, true);
        return controller;
    }
    KyrVector3f EffectorPosition() const { return spatials_.back()->GetWorld().Translation(); }
    float Angle(size_t joint) const {
        const KyrMatrix3 r = KyrMatrix3::Rotation(spatials_[joint]->Local().rotate);
        return std::atan2(r.m[1][0], r.m[0][0]);
    }

    KyrRef<KyrNode> root_ = new KyrNode();
    std::vector<KyrNode*> spatials_;
    std::vector<KyrIKJoint*> joints_;
    KyrNode* target_ = nullptr;
};

TEST_F(IKChain, TwoTurningJointsReachAReachableTarget) {
    AddJointSpatial({0, 0, 0});
    AddJointSpatial({1, 0, 0});
    AddJointSpatial({1, 0, 0});  // the effector: a joint with no freedom
    MakeJoints();
    Joint(0)->allow_rot[2] = true;
    Joint(1)->allow_rot[2] = true;
    SetTarget({1.2f, 1.0f, 0});
    Solve(30, KyrIKController::END_TO_ROOT);
    ExpectNear(EffectorPosition(), {1.2f, 1.0f, 0}, 1e-3f);
    EXPECT_EQ(spatials_[2]->Local().translate, (KyrVector3f{1, 0, 0}));  // never moved
}

TEST_F(IKChain, AnUnreachableTargetStopsTheJointsAtTheirLimits) {
    MakeArm();
    Joint(0)->allow_trn[0] = true;
    Joint(0)->max_trn.x = 0.75f;
    Joint(0)->allow_rot[2] = true;
    Joint(0)->max_rot.z = 0.5f;
    SetTarget({5, 5, 0});
    Solve(10, KyrIKController::ROOT_TO_END);
    EXPECT_FLOAT_EQ(spatials_[0]->Local().translate.x, 0.75f);
    EXPECT_NEAR(Angle(0), 0.5f, 1e-5f);
    ExpectNear(EffectorPosition(), {0.75f + std::cos(0.5f), std::sin(0.5f), 0}, 1e-5f);
}

TEST_F(IKChain, DampingAndGoalWeightsSetTheTranslationStep) {
    // Two goals on one effector: targets at x = 4 (weight a) and x = 0
    // (weight b); the step is (4a + 0b) / (a + b), times the damping below 1,
    // and it is kept only when the summed squared distances fall.
    struct Case {
        float weight_far, weight_near, damping, expected_x;
    };
    const Case cases[] = {
        {1, 3, 1.0f, 1.0f},   // error 16 -> 9 + 1
        {1, 3, 0.5f, 0.5f},
        {1, 3, 2.0f, 1.0f},   // damping above 1 leaves the step as it is
        {1, 1, 1.0f, 2.0f},
        {1, -1, 1.0f, 0.0f},  // weights summing to 0: no step
        {0, 1, 1.0f, 0.0f},   // a step of 0 does not lower the error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.weight_far << " " << c.weight_near << " " << c.damping);
        StartOver();
        KyrNode* hand = AddJointSpatial({0, 0, 0});
        MakeJoints();
        Joint(0)->allow_trn[0] = true;
        Joint(0)->damp_trn.x = c.damping;
        auto* far = new KyrNode();
        far->Local().translate = {4, 0, 0};
        root_->AttachChild(far);
        auto* near = new KyrNode();
        root_->AttachChild(near);
        root_->UpdateGeometricState(0.0f, true);
        Solve(1, KyrIKController::END_TO_ROOT,
              {new KyrIKGoal(far, hand, c.weight_far), new KyrIKGoal(near, hand, c.weight_near)});
        EXPECT_FLOAT_EQ(hand->Local().translate.x, c.expected_x);
    }
}

TEST_F(IKChain, DampingShortensTheTurn) {
    MakeArm();
    Joint(0)->allow_rot[2] = true;
    Joint(0)->damp_rot.z = 0.25f;
    SetTarget({0, 1, 0});  // a quarter turn away
    Solve(1, KyrIKController::END_TO_ROOT);
    EXPECT_NEAR(Angle(0), kPi / 8, 1e-5f);
}

TEST_F(IKChain, TheVisitingOrderDecidesWhichJointTakesTheStep) {
    for (const int32_t order : {KyrIKController::END_TO_ROOT, KyrIKController::ROOT_TO_END}) {
        StartOver();
        AddJointSpatial({0, 0, 0});
        AddJointSpatial({0, 0, 0});
        MakeJoints();
        Joint(0)->allow_trn[0] = Joint(1)->allow_trn[0] = true;
        SetTarget({3, 0, 0});
        Solve(2, order);
        const bool end_first = order == KyrIKController::END_TO_ROOT;
        EXPECT_FLOAT_EQ(spatials_[0]->Local().translate.x, end_first ? 0.0f : 3.0f);
        EXPECT_FLOAT_EQ(spatials_[1]->Local().translate.x, end_first ? 3.0f : 0.0f);
    }
}

TEST_F(IKChain, NoIterationsOnlyRefreshTheJoints) {
    MakeArm();
    Joint(0)->allow_rot[2] = true;
    SetTarget({0, 1, 0});
    spatials_[0]->Local().translate = {0, 0, 4};
    KyrIKController* controller = Solve(0, KyrIKController::END_TO_ROOT);
    EXPECT_EQ(Angle(0), 0.0f);
    KyrMatrix3 rotate;
    KyrVector3f translate;
    float scale = 0;
    spatials_[1]->GetWorldTriple(rotate, translate, scale);
    ExpectNear(translate, {1, 0, 4});
    EXPECT_EQ(controller->iterations, 0);
}

TEST_F(IKChain, AChainWithAJointOutsideTheTreeOrAGoalWithoutSpatialsStaysStill) {
    AddJointSpatial({0, 0, 0});
    MakeJoints();
    Joint(0)->allow_trn[0] = true;
    SetTarget({3, 0, 0});
    KyrRef<KyrNode> outside = new KyrNode();
    joints_.push_back(new KyrIKJoint(outside.Get()));
    Solve(4, KyrIKController::END_TO_ROOT);
    EXPECT_EQ(spatials_[0]->Local().translate.x, 0.0f);

    StartOver();
    KyrNode* hand = AddJointSpatial({0, 0, 0});
    MakeJoints();
    Joint(0)->allow_trn[0] = true;
    SetTarget({3, 0, 0});
    Solve(4, KyrIKController::END_TO_ROOT, {new KyrIKGoal(target_, hand), new KyrIKGoal(nullptr, hand)});
    EXPECT_EQ(hand->Local().translate.x, 0.0f);
}

TEST_F(IKChain, ARecordKeepsTheChainAndItsLimits) {
    MakeArm();
    Joint(0)->allow_rot = {false, false, true};
    Joint(0)->min_rot.z = -0.25f;
    Joint(1)->damp_trn = {0.5f, 0.25f, 0.125f};
    SetTarget({0, 1, 0});
    Solve(7, KyrIKController::ROOT_TO_END);
    const std::vector<uint8_t> body = testing::SaveBody(root_.Get());
    KyrStream stream;
    ASSERT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data())) << stream.GetLastError();
    auto* root = KyrCast<KyrNode>(stream.GetObjectAt(0));
    auto* ik = KyrCast<KyrIKController>(root->GetControllers());
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(ik->iterations, 7);
    EXPECT_EQ(ik->order, KyrIKController::ROOT_TO_END);
    ASSERT_EQ(ik->GetJointQuantity(), 2);
    ASSERT_EQ(ik->GetGoalQuantity(), 1);
    EXPECT_EQ(ik->GetJoint(0)->GetObject(), root->GetChild(0));
    EXPECT_EQ(ik->GetJoint(0)->allow_rot, (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(ik->GetJoint(0)->min_rot.z, -0.25f);
    EXPECT_EQ(ik->GetJoint(1)->damp_trn, (KyrVector3f{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(ik->GetGoal(0)->GetTarget(), root->GetChild(1));
    EXPECT_EQ(ik->DiskUsed(), KyrCast<KyrIKController>(root_->GetControllers())->DiskUsed());
    const std::string tree = stream.SaveText("ik", 1, true);
    EXPECT_NE(tree.find("order = ROOT_TO_END"), std::string::npos);
    EXPECT_NE(tree.find("allow rot = false false true "), std::string::npos);
}

TEST_F(IKChain, AChainThatMovesTheSpatialHoldingItLoads) {
    KyrNode* hand = AddJointSpatial({0, 0, 0});
    MakeJoints();
    Joint(0)->allow_trn[0] = true;
    SetTarget({3, 0, 0});
    auto* goal = new KyrIKGoal(target_, hand);
    hand->AttachController(new KyrIKController({Joint(0)}, {goal}, 1, KyrIKController::END_TO_ROOT));
    const std::vector<uint8_t> body = testing::SaveBody(root_.Get());
    KyrStream stream;
    ASSERT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data())) << stream.GetLastError();
    auto* root = KyrCast<KyrNode>(stream.GetObjectAt(0));
    for (int frame = 0; frame < 2; ++frame) root->UpdateGeometricState(0.0f, true);  // the target's world first
    EXPECT_FLOAT_EQ(root->GetChild(0)->Local().translate.x, 3.0f);
}

TEST(KyrIKController, QuantitiesBeyondTheRecordFailTheLoad) {
    KyrRef<KyrIKController> ik = new KyrIKController();
    const std::vector<uint8_t> body = testing::SaveBody(ik.Get());  // ends with 0, 0, 0, 0
    using testing::SceneBytes;
    EXPECT_TRUE(Loads(Replace(body, 16, SceneBytes().i32(1).i32(1).i32(5).i32(0).u32(0).u32(0))));
    EXPECT_FALSE(Loads(Replace(body, 16, SceneBytes().i32(-1).i32(0).i32(1).i32(0))));
    EXPECT_FALSE(Loads(Replace(body, 16, SceneBytes().i32(0x40000000).i32(0x40000000).i32(1).i32(0).u32(0))));
    EXPECT_FALSE(Loads(Replace(body, 16, SceneBytes().i32(3).i32(0).i32(1).i32(0).u32(0))));
}

TEST(KyrIKController, AHostileIterationCountEndsWhenNoStepIsTaken) {
    KyrRef<KyrNode> root = new KyrNode();
    auto* hand = new KyrNode();
    root->AttachChild(hand);
    auto* joint = new KyrIKJoint(hand);
    joint->allow_rot = {true, true, true};
    root->AttachController(new KyrIKController({joint}, {new KyrIKGoal(hand, hand)}, 0x7FFFFFFF, 0));
    root->UpdateGeometricState(0.0f, true);  // returns: the goal is met, no step lowers the error
    EXPECT_EQ(hand->Local().rotate, KyrQuaternion{});
}

}  // namespace
}  // namespace vistrada
