// Controller time (repeat modes, frequency, phase) and the keyframe
// controller: values at and between keys, the incremental key search, the
// shared key times, its stream record and broken key arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/animation/kyr_interpolation.h"
#include "scene/animation/kyr_keyframe_controller.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/nodes/kyr_node.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

// ---- Controller time ----

TEST(ControlTime, RepeatModesFrequencyAndPhaseMapApplicationTime) {
    struct Case {
        int32_t repeat;
        float min, max, frequency, phase, app_time, expected;
    };
    // Rows read repeat, min, max, frequency, phase, application time, expected. CYCLE runs to max
    // and back: with 0 to 2, time 2.5 is 0.5 past the end and gives 1.5, while 4.5 has finished
    // one round of 4 and gives 0.5. The last row scales first and wraps after: 9 x 0.5 + 1 = 5.5,
    // less the length 4, is 1.5.
    const Case cases[] = {
        {KyrController::CLAMP, 0, 0, 1, 0, 5.0f, 0.0f},  // the defaults show time 0
        {KyrController::CLAMP, 1, 3, 1, 0, 0.5f, 1.0f},
        {KyrController::CLAMP, 1, 3, 1, 0, 2.5f, 2.5f},
        {KyrController::CLAMP, 1, 3, 1, 0, 9.0f, 3.0f},
        {KyrController::CYCLE, 0, 2, 1, 0, 0.5f, 0.5f},
        {KyrController::CYCLE, 0, 2, 1, 0, 2.5f, 1.5f},
        {KyrController::CYCLE, 0, 2, 1, 0, 4.5f, 0.5f},
        {7, 0, 2, 1, 0, 2.5f, 1.5f},  // unknown modes cycle
        {KyrController::WRAP, 0, 2, 1, 0, -0.5f, 1.5f},
        {KyrController::WRAP, 0, 2, 1, 0, 4.5f, 0.5f},
        {KyrController::WRAP, 2, 2, 1, 0, 4.5f, 2.0f},  // an empty interval yields min time
        {KyrController::CYCLE, 3, 1, 1, 0, 4.5f, 3.0f},
        {KyrController::CLAMP, 0, 10, 2, 1, 3.0f, 7.0f},  // t x 2 + 1
        {KyrController::WRAP, 0, 4, 0.5f, 1, 9.0f, 1.5f},
    };
    for (const Case& c : cases) {
        // A new controller for each row keeps settings from leaking into the next. It lives on the
        // stack, so no KyrRef may ever hold it: dropping the last reference would delete it.
        KyrKeyframeController controller;
        controller.SetRepeat(c.repeat);
        controller.SetTimeRange(c.min, c.max);
        controller.SetFrequency(c.frequency);
        controller.SetPhase(c.phase);
        EXPECT_FLOAT_EQ(controller.ControlTime(c.app_time), c.expected)
            << "repeat " << c.repeat << " at " << c.app_time;
    }
}

// ---- Key search ----

TEST(LocateKey, BracketsTimesAndLeavesTheIndexOnTheLowerOrUpperKey) {
    const float times[] = {0, 1, 2, 3};
    // Both input and output: the search starts at this index and stores where it stopped. The
    // calls below build on each other, so their order matters.
    int32_t last = 0;
    // 2.5 lies between the keys at 2 and 3, so the fraction is (2.5 - 2) / (3 - 2) = 0.5.
    KyrKeyBracket k = LocateKey(2.5f, times, 4, last);
    EXPECT_EQ(k.lower, 2);
    EXPECT_EQ(k.upper, 3);
    EXPECT_FLOAT_EQ(k.fraction, 0.5f);
    EXPECT_EQ(last, 2);  // forward: the lower key
    k = LocateKey(0.25f, times, 4, last);
    EXPECT_EQ(k.lower, 0);
    EXPECT_EQ(k.upper, 1);
    EXPECT_EQ(last, 1);  // backward: the upper key
    // This depends on the call before, which left the index at 1. An exact hit returns the same
    // key twice with fraction 0, so nothing is blended.
    k = LocateKey(1.0f, times, 4, last);  // on the remembered key
    EXPECT_EQ(k.lower, 1);
    EXPECT_EQ(k.upper, 1);
    EXPECT_EQ(k.fraction, 0.0f);
    k = LocateKey(-1.0f, times, 4, last);
    // With no negative index, the sum is 0 only if both are 0: a time before the first key holds
    // that key.
    EXPECT_EQ(k.lower + k.upper, 0);
    EXPECT_EQ(last, 0);
    k = LocateKey(7.0f, times, 4, last);
    EXPECT_EQ(k.lower, 3);
    EXPECT_EQ(k.upper, 3);
    EXPECT_EQ(last, 3);
}

TEST(LocateKey, KeysOutOfOrderOrNotNumbersStayInsideTheArray) {
    // Every ordered comparison with a NaN is false, so a search that stops only when a comparison
    // succeeds could run past the end of the array.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float shuffled[] = {0, 5, 1, 4, 2, 9};
    const float broken[] = {0, nan, 2, nan, 3};
    for (float t : {-1.0f, 0.5f, 1.5f, 3.0f, 4.5f, 8.0f, nan}) {
        // The start indexes -3 and 40 lie outside both arrays, and 5 is the last of the six
        // shuffled keys but one past the five broken ones. A stale index must therefore be brought
        // into range before it is used.
        for (int32_t start : {-3, 0, 2, 5, 40}) {
            int32_t last = start;
            KyrKeyBracket k = LocateKey(t, shuffled, 6, last);
            EXPECT_TRUE(k.lower >= 0 && k.upper < 6 && last >= 0 && last < 6);
            // A NaN fraction would fail this as well, so even the NaN time has to produce a usable
            // fraction here.
            EXPECT_TRUE(k.fraction >= 0.0f && k.fraction <= 1.0f);
            // The first search overwrote the index, so the second array needs the bad start put
            // back.
            last = start;
            k = LocateKey(t, broken, 5, last);
            EXPECT_TRUE(k.lower >= 0 && k.upper < 5 && last >= 0 && last < 5);
        }
    }
}

// ---- Keyframes ----

KyrQuaternion AboutZ(float degrees) {
    // A quaternion holds half the turn, hence 360 and not 180: 90 degrees gives an angle of pi/4
    // and (0.7071, 0, 0, 0.7071) in the order w, x, y, z.
    const float half = degrees * 3.14159265f / 360.0f;
    return {std::cos(half), 0, 0, std::sin(half)};
}

void ExpectNear(const KyrVector3f& a, const KyrVector3f& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Compares sign by sign: q and -q describe the same rotation but do not match here.
void ExpectNear(const KyrQuaternion& a, const KyrQuaternion& b) {
    EXPECT_NEAR(a.w, b.w, 1e-5f);
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A node with a keyframe controller: translation keys at 0, 1 and 3 seconds,
// a quarter turn about z between 0 and 2, scale 1 to 3 between 0 and 2.
class Keyframes : public ::testing::Test {
protected:
    Keyframes() {
        controller_ = new KyrKeyframeController();
        // Without a range the controller clamps to 0..0 and would show time 0 whatever is asked.
        controller_->SetTimeRange(0, 4);
        controller_->SetTranslateKeys({0, 1, 3}, {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}});
        controller_->SetRotateKeys({0, 2}, {AboutZ(0), AboutZ(90)});
        controller_->SetScaleKeys({0, 2}, {1, 3});
        node_->AttachController(controller_);
        // Three different factors to start with, so a controller that wrote only one of them would
        // be noticed.
        node_->Local().scale = {1, 5, 9};
    }
    // Returns the node's own layer and not a copy: a later call changes what an earlier result
    // shows.
    const KyrTransformLayer& At(float t) {
        node_->UpdateGeometricState(t, true);
        return node_->Local();
    }
    KyrRef<KyrNode> node_ = new KyrNode();
    // Not counted: the node's controller list holds the reference, so this is valid only while the
    // controller stays attached.
    KyrKeyframeController* controller_;
};

TEST_F(Keyframes, ValuesAtAndBetweenKeys) {
    struct Case {
        float t;
        KyrVector3f translate;
        float degrees;
        float scale;
    };
    // At 0.5 the translation is halfway from 0 to 2, the turn is 90 x 0.25 = 22.5 degrees and the
    // scale 1 + 2 x 0.25 = 1.5. From time 2 on, rotation and scale hold their last key while the
    // translation still moves. The row order is deliberate: one controller serves all rows, so the
    // times make it step forwards, backwards and past both ends.
    const Case cases[] = {
        {-1, {0, 0, 0}, 0, 1},   // clamped to min time 0
        {0, {0, 0, 0}, 0, 1},    {0.5f, {1, 0, 0}, 22.5f, 1.5f}, {1, {2, 0, 0}, 45, 2},
        {2, {2, 2, 0}, 90, 3},   {3, {2, 4, 0}, 90, 3},           {2.5f, {2, 3, 0}, 90, 3},
        {0.25f, {0.5f, 0, 0}, 11.25f, 1.25f},  // backwards again
        {9, {2, 4, 0}, 90, 3},   // clamped to max time 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        const KyrTransformLayer& local = At(c.t);
        ExpectNear(local.translate, c.translate);
        ExpectNear(local.rotate, AboutZ(c.degrees));
        EXPECT_EQ(local.scale, (KyrVector3f{c.scale, c.scale, c.scale}));  // uniform, whatever it was
    }
}

TEST_F(Keyframes, RepeatModesReplayTheKeys) {
    // The range now ends before the translation key at 3, so that key only serves as the far end
    // of the last segment.
    controller_->SetTimeRange(0, 2);
    controller_->SetRepeat(KyrController::WRAP);
    ExpectNear(At(2.5f).translate, {1, 0, 0});  // 2.5 wraps to 0.5
    EXPECT_FLOAT_EQ(At(2.5f).scale.x, 1.5f);
    controller_->SetRepeat(KyrController::CYCLE);
    // The way back reaches 1.5, where the scale is 1 + 2 x 0.75 = 2.5; wrapping to 0.5 would give
    // 1.5.
    EXPECT_FLOAT_EQ(At(2.5f).scale.x, 2.5f);  // running back: 1.5
    controller_->SetFrequency(2);
    controller_->SetPhase(0.5f);
    EXPECT_FLOAT_EQ(At(0.25f).scale.x, 2.0f);  // 0.25 x 2 + 0.5 = 1
    controller_->SetActive(false);
    node_->Local().scale = {7, 7, 7};
    // An active controller would map 0 to 0 x 2 + 0.5 = 0.5 and write a scale of 1.5, so the 7
    // proves that nothing was written.
    EXPECT_FLOAT_EQ(At(0.0f).scale.x, 7.0f);  // inactive: untouched
}

TEST_F(Keyframes, SharedTimesDriveAllThreeChannels) {
    controller_->SetSharedKeys({0, 2}, {{0, 0, 0}, {4, 0, 0}}, {AboutZ(0), AboutZ(90)}, {1, 2});
    EXPECT_EQ(controller_->GetSharedQuantity(), 2);
    const KyrTransformLayer& local = At(1);
    ExpectNear(local.translate, {2, 0, 0});
    ExpectNear(local.rotate, AboutZ(45));
    // This line shows that the shared keys have replaced the fixture's own: at time 1 those give
    // the same translation and rotation, but a scale of 2.
    EXPECT_FLOAT_EQ(local.scale.y, 1.5f);
}

TEST(KeyframeController, ASingleKeyHoldsAtEveryTime) {
    KyrRef<KyrNode> node = new KyrNode();
    auto* controller = new KyrKeyframeController();
    // The range must reach to both sides of the key at 1, or clamping would hide the times before
    // and after it.
    controller->SetTimeRange(-10, 10);
    controller->SetTranslateKeys({1}, {{3, 2, 1}});
    node->AttachController(controller);
    for (float t : {-5.0f, 0.0f, 1.0f, 7.0f}) {
        node->UpdateGeometricState(t, true);
        EXPECT_EQ(node->Local().translate, (KyrVector3f{3, 2, 1}));
    }
}

TEST(KeyframeController, OppositeQuaternionsTakeTheLongArc) {
    // q is a 20-degree turn written as its negative: 170 degrees away in
    // quaternion space, where the short way would be 10.
    const KyrQuaternion p = AboutZ(0);
    const KyrQuaternion r = AboutZ(20);
    const KyrQuaternion q = {-r.w, -r.x, -r.y, -r.z};
    const KyrQuaternion half = Slerp(0.5f, p, q);
    // The weight of both ends at the midpoint of a 170-degree arc, about 5.74. It turns w = 1 -
    // 0.985 into 0.087 and z into -0.996; the short way would give w = cos 5°, about 0.996.
    const float k = std::sin(85.0f * 3.14159265f / 180.0f) / std::sin(170.0f * 3.14159265f / 180.0f);
    ExpectNear(half, {k * (p.w + q.w), 0, 0, k * (p.z + q.z)});
    EXPECT_LT(half.w, 0.1f);  // nowhere near the 10-degree turn
    // Equal ends have an angle of 0, where the weights above would divide by sin 0.
    EXPECT_EQ(Slerp(0.3f, p, p), p);
}

TEST(KeyframeController, RotationMatricesGiveTheirQuaternionsBack) {
    // The half turns have w = 0 and 179 degrees comes close, so a conversion that divides by w
    // fails on them. The last one has a matrix trace of 4w² - 1 = 0, right where the usual choice
    // between the formulas changes.
    for (const KyrQuaternion& q : {AboutZ(30), AboutZ(179), KyrQuaternion{0, 1, 0, 0}, KyrQuaternion{0, 0, 1, 0},
                                   KyrQuaternion{0, 0, 0, 1}, KyrQuaternion{0.5f, 0.5f, -0.5f, 0.5f}}) {
        // A matrix is the same for q and -q, so the result must also carry the sign used in the
        // list.
        ExpectNear(QuaternionFromRotation(KyrMatrix3::Rotation(q)), q);
    }
}

// ---- Stream ----

std::vector<uint8_t> SaveOne(KyrObject* object) { return testing::SaveBody(object); }

KyrRef<KyrObject> LoadOne(const std::vector<uint8_t>& body, std::string* error = nullptr) {
    KyrStream stream;
    if (!stream.LoadBuffer(0, int32_t(body.size()), body.data())) {
        if (error) *error = stream.GetLastError();
        return {};
    }
    // The returned reference is taken before the local stream is destroyed and keeps the object
    // alive after it. An empty result can mean a failed load or a stream without objects; only the
    // error text tells them apart.
    return stream.GetObjectCount() ? stream.GetObjectAt(0) : nullptr;
}

TEST(KeyframeController, RecordsRoundTripWithSeparateAndSharedTimes) {
    for (bool shared : {false, true}) {
        KyrRef<KyrNode> node = new KyrNode();
        auto* controller = new KyrKeyframeController();
        controller->SetRepeat(KyrController::CYCLE);
        controller->SetTimeRange(0, 3);
        if (shared)
            controller->SetSharedKeys({0, 1, 3}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
                                      {AboutZ(0), AboutZ(30), AboutZ(60)}, {1, 2, 3});
        else {
            // No rotation keys are set here, so this record also covers an empty channel, next to
            // one with two keys and one with a single key.
            controller->SetTranslateKeys({0, 1}, {{1, 2, 3}, {4, 5, 6}});
            controller->SetScaleKeys({0.5f}, {2});
        }
        node->AttachController(controller);
        const std::vector<uint8_t> body = SaveOne(node.Get());
        KyrRef<KyrObject> loaded = LoadOne(body);
        ASSERT_TRUE(loaded);
        auto* again = KyrCast<KyrKeyframeController>(KyrCast<KyrNode>(loaded.Get())->GetControllers());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetSharedQuantity(), controller->GetSharedQuantity());
        EXPECT_EQ(again->GetTranslate().keys, controller->GetTranslate().keys);
        EXPECT_EQ(again->GetScale().times, controller->GetScale().times);
        EXPECT_EQ(again->GetRepeat(), KyrController::CYCLE);
        // Saving the loaded node again must give the same bytes, which also covers what the
        // getters above leave out, such as the rotation keys.
        EXPECT_EQ(SaveOne(loaded.Get()), body);
        std::string text;
        again->BuildStringTree(true)->Write(text, 1);
        EXPECT_NE(text.find(shared ? "quantity = 3" : "translate quantity = 2"), std::string::npos) << text;
    }
}

TEST(KeyframeController, CountsBeyondTheRecordFailTheLoad) {
    KyrRef<KyrNode> node = new KyrNode();
    auto* controller = new KyrKeyframeController();
    controller->SetTranslateKeys({0, 1}, {{1, 2, 3}, {4, 5, 6}});
    node->AttachController(controller);
    std::vector<uint8_t> body = SaveOne(node.Get());
    // The translate quantity 2, then the times 0 and 1.
    const std::vector<uint8_t> two = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F};
    // The count alone would be too common a pattern, so the two times behind it help to find the
    // right place. The assertion must stop the test if nothing matches, since the writes below go
    // through this iterator.
    auto at = std::search(body.begin(), body.end(), two.begin(), two.end());
    ASSERT_NE(at, body.end());
    // Little-endian 0x0FFFFFFF, or 268,435,455 keys: still positive as a signed count, so a test
    // for negative values does not catch it, yet far more than the record holds.
    at[0] = 0xFF;
    at[1] = 0xFF;
    at[2] = 0xFF;
    at[3] = 0x0F;
    std::string error;
    EXPECT_FALSE(LoadOne(body, &error));
    // Needed next to the check above, because an empty stream would return an empty reference too,
    // but without a message.
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vistrada
