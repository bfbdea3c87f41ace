// Tracks with their own curves: the quaternion spline with spins and loops,
// the Euler and IVector3 composites over float sub-tracks, the morph blend
// against hand-blended vertices, and the records of all of them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "player/parameter.h"
#include "scene/animation/kyr_euler_rada_controller.h"
#include "scene/animation/kyr_float_rada_controller.h"
#include "scene/animation/kyr_interpolation.h"
#include "scene/animation/kyr_ivector3_rada_controller.h"
#include "scene/animation/kyr_morph_rada_controller.h"
#include "scene/animation/kyr_quaternion_rada_controller.h"
#include "scene/core/kyr_stream.h"
#include "tests/support/scene_fixture.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/nodes/kyr_node.h"
#include "tests/support/rada_track_fixture.h"
#include "tests/support/track_scene.h"

namespace vistrada {
namespace {

using testing::RadaTrackFixture;

constexpr float kPi = std::numbers::pi_v<float>;

// Builds a unit quaternion from the half angle: a quarter turn about z gives w = z = cos(45°),
// about 0.707. Axis 0 selects x, 1 selects y and any other number z.
KyrQuaternion AboutAxis(int axis, float angle) {
    KyrQuaternion q{std::cos(angle / 2), 0, 0, 0};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(angle / 2);
    return q;
}

// The Hamilton product. It isn't commutative: when the result rotates a vector, b's turn takes
// effect first and a's second, which the expected Euler values below rely on.
KyrQuaternion Product(const KyrQuaternion& a, const KyrQuaternion& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// The same rotation: q or −q.
void ExpectSameRotation(const KyrQuaternion& a, const KyrQuaternion& b, float tolerance = 1e-5f) {
    // A negative dot product means the two lie on opposite sides, so b is negated before
    // comparing. For (1, 0, 0, 0) and (-1, 0, 0, 0) the dot product is -1 and the check passes.
    const float s = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.w, s * b.w, tolerance);
    EXPECT_NEAR(a.x, s * b.x, tolerance);
    EXPECT_NEAR(a.y, s * b.y, tolerance);
    EXPECT_NEAR(a.z, s * b.z, tolerance);
}

// The absolute value makes q and -q give the same angle, between 0 and pi. The cap at 1 matters
// because rounding can push w slightly above it, where acos returns NaN.
float TurnAngle(const KyrQuaternion& q) { return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))); }

class RotationTrackTest : public RadaTrackFixture {
protected:
    // A host-linked quaternion track on the node's rotation, bound.
    KyrQuaternionRadaController* Rotating(KyrNode& node, int32_t key_kind, std::vector<KyrQuaternionRadaController::RawKey> keys,
                                          int32_t ort_before = 0, int32_t ort_after = 0) {
        auto* track = new KyrQuaternionRadaController();
        track->SetKeyKind(key_kind);
        // Side 0 governs times before the first key and side 1 times after the last.
        track->SetORT(0, ort_before);
        track->SetORT(1, ort_after);
        // The keys have to be in place before binding, since that step builds the curve from them.
        track->SetRawKeys(std::move(keys));
        Attach(node, track, 1026, "turn");
        // A non-fatal check, because gtest's ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_EQ(Bind(node), 0);
        return track;
    }

    // Reads the node's local rotation and not the track's result, so the whole path from key to
    // node is tested.
    KyrQuaternion RotationAt(KyrNode& node, KyrController& track, float seconds) {
        UpdateAt(track, seconds);
        return node.Local().rotate;
    }
};

KyrQuaternionRadaController::RawKey QuaternionKey(float time, KyrQuaternion value, int32_t spins = 0) {
    KyrQuaternionRadaController::RawKey key;
    key.time = time;
    key.value = value;
    key.spins = spins;
    return key;
}

// ---- The quaternion track ------------------------------------------------------

TEST_F(RotationTrackTest, LinearKeysSlerpAndTheBindPassLetsTheRawKeysGo) {
    KyrRef<KyrNode> node = new KyrNode();
    node->SetName("box");
    // Slerp covers 90 degrees about z in one second, so 0.25 seconds should give 22.5 degrees.
    const KyrQuaternion a = AboutAxis(2, 0.0f), b = AboutAxis(2, kPi / 2);
    auto* track = Rotating(*node, 1, {QuaternionKey(0.0f, a), QuaternionKey(1.0f, b)});
    // Binding turns the raw keys into the curve and then drops them; code that needs the raw keys
    // must read them earlier. The morph track further down keeps its own.
    EXPECT_FALSE(track->GetRawKeys().has_value());
    ASSERT_NE(track->GetCurve(), nullptr);
    EXPECT_EQ(track->GetCurve()->GetKeyCount(), 2);
    ExpectSameRotation(RotationAt(*node, *track, 0.25f), Slerp(0.25f, a, b));
    // With the default setting of 0 on both sides, times outside the keys hold the nearest end
    // key.
    ExpectSameRotation(RotationAt(*node, *track, -1.0f), a);
    ExpectSameRotation(RotationAt(*node, *track, 5.0f), b);
}

TEST_F(RotationTrackTest, SmoothKeysPassThroughTheirValuesAndSpinsAddTurns) {
    KyrRef<KyrNode> still = new KyrNode(), spinning = new KyrNode();
    still->SetName("still");
    spinning->SetName("spinning");
    const KyrQuaternion identity{1, 0, 0, 0}, nudged = AboutAxis(2, 0.2f);
    auto* calm = Rotating(*still, 2, {QuaternionKey(0.0f, identity), QuaternionKey(1.0f, nudged)});
    // The same two keys as the calm track; the single spin on the second key is the only
    // difference.
    auto* spin = Rotating(*spinning, 2, {QuaternionKey(0.0f, identity), QuaternionKey(1.0f, nudged, 1)});
    ExpectSameRotation(RotationAt(*spinning, *spin, 0.0f), identity);
    // A spin adds whole turns on the way, so the end rotation itself stays the same.
    ExpectSameRotation(RotationAt(*spinning, *spin, 1.0f), nudged);
    EXPECT_LE(TurnAngle(RotationAt(*still, *calm, 0.5f)), 0.2f + 1e-5f) << "no spin: the short way";
    const KyrQuaternion halfway = RotationAt(*spinning, *spin, 0.5f);
    // The direct way never exceeds 0.2 radians, so more than 2 radians at the halfway point can
    // only come from the extra turn. TurnAngle tops out at pi, about 3.14.
    EXPECT_GT(TurnAngle(halfway), 2.0f) << "a spin turns the node about half a turn on the way";
    EXPECT_TRUE(std::isfinite(halfway.w) && std::isfinite(halfway.x));
}

TEST_F(RotationTrackTest, LoopKindThreeJoinsTheEndsWhenPreparingKindTwoDoesNot) {
    KyrRef<KyrNode> looped = new KyrNode(), repeated = new KyrNode();
    looped->SetName("looped");
    repeated->SetName("repeated");
    // First and last key differ clearly, about z and about x, so joining the ends must change the
    // curve near them. The list is passed by copy because both tracks use it.
    std::vector<KyrQuaternionRadaController::RawKey> keys = {
        QuaternionKey(0.0f, AboutAxis(2, 0.0f)), QuaternionKey(1.0f, AboutAxis(2, 1.0f)),
        QuaternionKey(2.0f, AboutAxis(0, 1.0f))};
    auto* three = Rotating(*looped, 2, keys, 3, 3);
    auto* two = Rotating(*repeated, 2, keys, 2, 2);
    // A quarter second lies in the first segment, where the treatment of the first key shapes the
    // curve.
    const KyrQuaternion in_three = RotationAt(*looped, *three, 0.25f);
    const KyrQuaternion in_two = RotationAt(*repeated, *two, 0.25f);
    // The keys are identical, so any difference comes from the loop kind. Rotations about x and z
    // show up in just these two components.
    EXPECT_GT(std::fabs(in_three.x - in_two.x) + std::fabs(in_three.z - in_two.z), 1e-4f);
    // Both repeat the key range in time.
    ExpectSameRotation(RotationAt(*repeated, *two, 2.25f), in_two);
    // The keys span 2 seconds: -1.75 + 2 = 0.25, the time sampled above. The repeated track's 2.25
    // folds back to the same point.
    ExpectSameRotation(RotationAt(*looped, *three, -1.75f), in_three);
}

// A quaternion of length zero can't be normalised: dividing by its length would give NaN, which
// would then spread from the node's rotation to whatever is computed from it.
TEST_F(RotationTrackTest, AZeroLengthKeyNeverWritesWhatIsNotANumber) {
    KyrRef<KyrNode> node = new KyrNode();
    node->SetName("box");
    auto* track = Rotating(*node, 2,
                           {QuaternionKey(0.0f, {0, 0, 0, 0}), QuaternionKey(0.5f, {1, 0, 0, 0}),
                            QuaternionKey(1.0f, {0, 0, 0, 0})});
    // Covers each key itself and a point inside both segments, as either may take a different path
    // through the spline.
    for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f}) {
        const KyrQuaternion q = RotationAt(*node, *track, t);
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << t;
    }
}

TEST_F(RotationTrackTest, OffGridKeysLeaveAnEmptySplineAndTheLoadedRotation) {
    KyrRef<KyrNode> node = new KyrNode();
    node->SetName("box");
    // Set before binding so that it stands for a loaded rotation. It is about y, so neither key
    // could produce it by accident.
    node->Local().rotate = AboutAxis(1, 0.3f);
    // The boxes are collected while the lambda runs, so binding and updating both fall under the
    // count checked below.
    std::vector<std::string> boxes = CaptureMessageBoxes([&] {
        auto* track = Rotating(*node, 1, {QuaternionKey(0.001f, AboutAxis(2, 1.0f)), QuaternionKey(1.0f, {1, 0, 0, 0})});
        // One key off the time grid empties the whole curve; the valid key at 1 second isn't kept
        // on its own.
        EXPECT_EQ(track->GetCurve()->GetKeyCount(), 0);
        // Updating with an empty curve must write nothing. Writing a default rotation would
        // destroy the pose the node was loaded with.
        UpdateAt(*track, 0.5f);
    });
    // One box for the whole sequence: the update doesn't report the problem a second time.
    EXPECT_EQ(boxes.size(), 1u);
    ExpectSameRotation(node->Local().rotate, AboutAxis(1, 0.3f));
}

// ---- Composites ------------------------------------------------------------------

KyrRadaRawKey FloatKey(float time, float value) {
    KyrRadaRawKey key;
    key.time = time;
    // A float track uses only the first value slot.
    key.values[0] = value;
    return key;
}

TEST_F(RotationTrackTest, AnEulerTrackTurnsInItsAxisOrderFromItsSubTracks) {
    struct Case {
        uint8_t order;
        float x, y, z;
        KyrQuaternion expected;
    };
    // Three different angles with mixed signs, so that swapping two axes or two factors can't give
    // the same rotation.
    const float a = 0.4f, b = -0.9f, c = 1.3f;
    // The constant's letters name the axes in the order their turns take effect, and the rightmost
    // factor acts first. So kXYZ expects Z * Y * X, and kZYX expects X * Y * Z. The first case
    // turns about one axis alone and checks the angle without depending on the order.
    const Case cases[] = {
        {KyrEulerRadaController::kXYZ, kPi / 2, 0, 0, AboutAxis(0, kPi / 2)},
        {KyrEulerRadaController::kZYX, a, b, c, Product(Product(AboutAxis(0, a), AboutAxis(1, b)), AboutAxis(2, c))},
        {KyrEulerRadaController::kXYZ, a, b, c, Product(Product(AboutAxis(2, c), AboutAxis(1, b)), AboutAxis(0, a))},
        {KyrEulerRadaController::kYZX, a, b, c, Product(Product(AboutAxis(0, a), AboutAxis(2, c)), AboutAxis(1, b))},
    };
    for (const Case& each : cases) {
        KyrRef<KyrNode> node = new KyrNode();
        node->SetName("box");
        auto* euler = new KyrEulerRadaController();
        euler->SetAxisOrder(each.order);
        Attach(*node, euler, 1026, "turn");
        euler->AddComponentTracks();
        const float angles[3] = {each.x, each.y, each.z};
        // A single key at time 0 makes each angle constant, so the sample at 0.5 seconds returns
        // exactly these values.
        for (int axis = 0; axis < 3; ++axis)
            static_cast<KyrFloatRadaController*>(euler->GetSubTrack(axis))->RawKeys().Add(1, FloatKey(0.0f, angles[axis]));
        ASSERT_EQ(Publish(*node), 0);
        // Looks up the second sub-track by its own ID and the y property, which shows that the
        // parts are registered one by one and not only as a composite.
        ASSERT_NE(gizmos.find_entry(euler->GetSubTrack(1)->GetID(), KyrCompositeRadaController::kPropertyY), nullptr);
        // Only the composite is updated; it has to bring its three sub-tracks along.
        UpdateAt(*euler, 0.5f);
        ExpectSameRotation(node->Local().rotate, each.expected);
    }
    // The sub-tracks publish into the gizmo of the node they finally drive.
    EXPECT_STREQ(gizmos.get_gizmo(0)->get_name(), "box");
    // The parameter's name is the composite's name followed by the axis.
    EXPECT_STREQ(gizmos.get_gizmo(0)->get_parameter(0)->get_name(), "turn X");
}

TEST_F(RotationTrackTest, AnIVector3TrackWritesItsThreeSubTracks) {
    KyrRef<KyrNode> node = new KyrNode();
    node->SetName("box");
    auto* move = new KyrIVector3RadaController();
    Attach(*node, move, 1025, "move");
    move->AddComponentTracks();
    for (int axis = 0; axis < 3; ++axis) {
        auto* track = static_cast<KyrFloatRadaController*>(move->GetSubTrack(axis));
        track->RawKeys().Add(1, FloatKey(0.0f, 0.0f));
        // The axes end at 1, 2 and 3, so halfway they are at 0.5, 1 and 1.5. These values are
        // exact in float, which is why the test can compare for equality.
        track->RawKeys().Add(1, FloatKey(1.0f, float(axis + 1)));
    }
    ASSERT_EQ(Publish(*node), 0);
    UpdateAt(*move, 0.5f);
    EXPECT_EQ(node->Local().translate, (KyrVector3f{0.5f, 1.0f, 1.5f}));
    move->SetHostLinked(false);
    // If the composite still wrote, this update would move the node to (1, 2, 3).
    UpdateAt(*move, 1.0f);
    EXPECT_EQ(node->Local().translate, (KyrVector3f{0.5f, 1.0f, 1.5f})) << "an unlinked composite does nothing";
}

// ---- The morph track ---------------------------------------------------------------

class MorphTrackTest : public RadaTrackFixture {
protected:
    static constexpr int kVertices = 5;

    // The seed affects all three coordinates of a vertex, so a component left out of the blend is
    // noticed. Seed 1 and vertex 2 give (3, 0, 3).
    static std::vector<KyrVector3f> Shape(float seed) {
        std::vector<KyrVector3f> shape;
        for (int v = 0; v < kVertices; ++v) shape.push_back({seed + v, seed * 2 - v, float(v * v) - seed});
        return shape;
    }

    // The mesh starts at seed 0, different from both targets, so an untouched mesh can be
    // recognised. The order of adding fixes the indices: a is target 0 and b is target 1.
    MorphTrackTest() {
        mesh = new KyrTriMesh();
        mesh->SetName("blob");
        mesh->SetData(kVertices, new KyrSmartVector3fDataContainer(Shape(0.0f)), nullptr, nullptr);
        mesh->SetTriangles(1, new KyrSmartIntDataContainer({0, 1, 2}));
        morph = new KyrMorphRadaController();
        morph->AddTarget(new KyrSmartVector3fDataContainer(a));
        morph->AddTarget(new KyrSmartVector3fDataContainer(b));
    }

    // What the numbers mean depends on the key kind: weight keys carry one weight per target,
    // target keys carry a single target index stored as a float.
    static KyrMorphRadaController::RawKey MorphKey(float time, std::vector<float> weights) {
        KyrMorphRadaController::RawKey key;
        key.time = time;
        key.weights = std::move(weights);
        return key;
    }

    // Returns a copy of the vertices, so a result stays valid when a later update overwrites the
    // mesh.
    std::vector<KyrVector3f> At(float seconds) {
        UpdateAt(*morph, seconds);
        return mesh->GetVertices()->Elements();
    }

    // The reference result, computed without the curve: u = 0 gives p and u = 1 gives q.
    static std::vector<KyrVector3f> Blended(const std::vector<KyrVector3f>& p, const std::vector<KyrVector3f>& q, float u) {
        std::vector<KyrVector3f> out;
        for (size_t v = 0; v < p.size(); ++v) out.push_back(p[v] * (1.0f - u) + q[v] * u);
        return out;
    }

    static void ExpectNear(const std::vector<KyrVector3f>& got, const std::vector<KyrVector3f>& want) {
        // Stops this helper before the loop could index past the end of the shorter list.
        ASSERT_EQ(got.size(), want.size());
        for (size_t v = 0; v < got.size(); ++v) {
            EXPECT_NEAR(got[v].x, want[v].x, 1e-5f) << v;
            EXPECT_NEAR(got[v].y, want[v].y, 1e-5f) << v;
            EXPECT_NEAR(got[v].z, want[v].z, 1e-5f) << v;
        }
    }

    const std::vector<KyrVector3f> a = Shape(1.0f), b = Shape(-3.0f);
    KyrRef<KyrTriMesh> mesh;
    KyrMorphRadaController* morph;
};

TEST_F(MorphTrackTest, WeightKeysBlendTwoTargetsAsByHand) {
    morph->SetKeyKind(2);  // weight keys
    // The weights move from all a to all b within one second, so the time in seconds equals the
    // blend fraction and can be passed to Blended as it is.
    morph->SetRawKeys({MorphKey(0.0f, {1.0f, 0.0f}), MorphKey(1.0f, {0.0f, 1.0f})});
    Attach(*mesh, morph, 0, "morph");
    ASSERT_EQ(Bind(*mesh), 0);
    ASSERT_EQ(morph->GetCurve()->GetType(), KyrMorphKeyCurve::kWeightKeys);
    for (float u : {0.0f, 0.5f, 1.0f}) ExpectNear(At(u), Blended(a, b, u));
    // Unlike the quaternion track, whose raw keys are gone after binding.
    EXPECT_EQ(morph->GetRawKeys()->size(), 2u) << "the raw keys stay with the track";
}

TEST_F(MorphTrackTest, TargetKeysShowTheFirstTargetBeforeTheKeysAndTheLastKeysAfter) {
    morph->SetKeyKind(1);  // target keys
    // Read as target indices, the keys show b, then a, then b again.
    morph->SetRawKeys({MorphKey(1.0f, {1.0f}), MorphKey(2.0f, {0.0f}), MorphKey(3.0f, {1.0f})});
    Attach(*mesh, morph, 0, "morph");
    ASSERT_EQ(Bind(*mesh), 0);
    // Target 0, though the first key names target 1.
    ExpectNear(At(0.5f), a);
    // Target 0 is shown only before the first key; from its exact time on, the key's own target
    // applies.
    ExpectNear(At(1.0f), b);
    ExpectNear(At(4.0f), b);
    // Three keys: Hermite weights that sum to 1 for every fraction.
    const KyrMorphKeyCurve::Terms terms = morph->GetCurve()->TermsAt(int32_t(1.37 * kTicksPerSecond));
    float sum = 0;
    // Only the first count entries belong to the result.
    for (int i = 0; i < terms.count; ++i) sum += terms.terms[size_t(i)].weight;
    // A sum other than 1 would scale the shape: even with identical targets the mesh would swell
    // or shrink between keys.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

TEST_F(MorphTrackTest, TargetsThatDoNotFitTheGeometryLeaveItAlone) {
    // One vertex more than the mesh has. Its weight below is 0, yet the misfit alone has to stop
    // the whole morph and not just this target.
    morph->AddTarget(new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(kVertices + 1)));
    morph->SetKeyKind(2);
    morph->SetRawKeys({MorphKey(0.0f, {0.5f, 0.5f, 0.0f})});
    Attach(*mesh, morph, 0, "morph");
    ASSERT_EQ(Bind(*mesh), 0);
    // If the two fitting targets were still blended half and half, the result would be the shape
    // of seed -1 instead of the starting one.
    ExpectNear(At(0.0f), Shape(0.0f));

    auto* named_nothing = new KyrMorphRadaController();
    named_nothing->AddTarget(new KyrSmartVector3fDataContainer(a));
    // Index 7 with a single target: the keys are well formed but point at nothing, so the update
    // must not read beyond the target list.
    named_nothing->SetRawKeys({MorphKey(0.0f, {7.0f}), MorphKey(1.0f, {7.0f})});
    Attach(*mesh, named_nothing, 0, "nothing");
    ASSERT_EQ(Bind(*mesh), 0);
    // Only the new track is updated here, although the mesh now carries both.
    UpdateAt(*named_nothing, 0.5f);
    ExpectNear(mesh->GetVertices()->Elements(), Shape(0.0f));
}

// A plain node has no vertices to write to. Binding still reports success, and the update has to
// return without touching anything.
TEST_F(MorphTrackTest, AMorphOnSomethingElseThanAGeometryIsInert) {
    KyrRef<KyrNode> node = new KyrNode();
    node->SetName("group");
    morph->SetRawKeys({MorphKey(0.0f, {1.0f})});
    Attach(*node, morph, 0, "morph");
    ASSERT_EQ(Bind(*node), 0);
    UpdateAt(*morph, 0.0f);
    // Arriving here without a crash is the result being tested.
    SUCCEED();
}

// ---- Records ----------------------------------------------------------------------

TEST(CurveTrackStream, QuaternionMorphAndCompositeTracksSaveBackByteForByte) {
    KyrRef<KyrTriMesh> mesh = new KyrTriMesh();
    mesh->SetData(2, new KyrSmartVector3fDataContainer({{0, 0, 0}, {1, 1, 1}}), nullptr, nullptr);
    auto* turn = new KyrQuaternionRadaController();
    // Not bound, so the raw key with its two spins is still there and is what gets written.
    turn->SetRawKeys({QuaternionKey(0.0f, {1, 0, 0, 0}, 2)});
    mesh->AttachController(turn);
    auto* morph = new KyrMorphRadaController();
    morph->AddTarget(new KyrSmartVector3fDataContainer({{2, 2, 2}, {3, 3, 3}}));
    KyrMorphRadaController::RawKey key;
    key.weights = {1.0f};
    morph->SetRawKeys({key});
    mesh->AttachController(morph);
    auto* euler = new KyrEulerRadaController();
    euler->SetName("e");
    euler->SetAxisOrder(4);
    // Set apart from the sub-tracks, so the reload can show that both are stored.
    euler->SetComponents(1, 2, 3);
    euler->AddComponentTracks();
    mesh->AttachController(euler);
    // Has no sub-tracks, which covers the record of an empty composite.
    mesh->AttachController(new KyrIVector3RadaController());

    std::vector<uint8_t> first, second;
    KyrStream out;
    out.Insert(mesh.Get());
    ASSERT_TRUE(out.SaveBuffer(first));
    KyrStream in;
    ASSERT_TRUE(in.LoadBuffer(0, int32_t(first.size()), first.data())) << in.GetLastError();
    // The morph target no other object holds lives on with the track.
    mesh.Reset();
    // Takes a reference before the stream lets go of its objects in the next step; in the other
    // order the loaded mesh could be destroyed.
    KyrRef<KyrObject> loaded = in.GetObjectAt(0);
    in.RemoveAll();
    KyrStream again;
    again.Insert(loaded.Get());
    ASSERT_TRUE(again.SaveBuffer(second));
    // Equal bytes mean that nothing was lost, added or reordered by loading, including fields this
    // test doesn't read one by one.
    EXPECT_EQ(first, second);
    // The controllers keep the order in which they were attached: quaternion, morph, then Euler,
    // two steps from the head.
    auto* reloaded_euler = KyrCast<KyrEulerRadaController>(loaded->GetControllers()->GetNext()->GetNext());
    ASSERT_NE(reloaded_euler, nullptr);
    EXPECT_EQ(reloaded_euler->GetAxisOrder(), 4);
    EXPECT_EQ(reloaded_euler->GetComponent(2), 3.0f);
    EXPECT_EQ(reloaded_euler->GetSubTrackCount(), 3);
}

// ---- A scene with every kind --------------------------------------------------------

class TrackedScene : public RadaTrackFixture {};

TEST_F(TrackedScene, PlaysAfterALoadWithOneGizmoPerAnimatedObject) {
    KyrRef<KyrNode> made = testing::MakeTrackedScene();
    const std::vector<uint8_t> body = testing::SaveBody(made.Get());
    KyrStream in;
    ASSERT_TRUE(in.LoadBuffer(0, int32_t(body.size()), body.data())) << in.GetLastError();
    // The cast gives null for an object of another type, so the next check covers both a failed
    // load and a wrong root.
    KyrRef<KyrNode> root = KyrCast<KyrNode>(in.GetObjectAt(0));
    ASSERT_TRUE(root);
    ASSERT_EQ(Bind(*root), 0);
    ASSERT_EQ(Publish(*root), 0);
    auto* cube = KyrCast<KyrSpatial>(root->FindByName("cube"));
    auto* morph = KyrCast<KyrTriMesh>(root->FindByName("morph"));
    ASSERT_TRUE(cube && morph);
    // A copy taken before playing; a reference would change along with the mesh and make the later
    // comparison useless.
    const std::vector<KyrVector3f> rest = morph->GetVertices()->Elements();
    for (float t : {0.0f, 0.5f, 1.25f, 3.0f}) {
        // Each step runs inside its own drawing context and removes it again, so push and pop stay
        // balanced over the loop.
        PushHostContext(Context(HostContext::kDraw));
        root->UpdateGeometricState(t, true);
        PopHostContext();
    }
    // Read after the last step, at 3 seconds.
    EXPECT_EQ(cube->Local().translate, (KyrVector3f{1, 2, 3}));
    EXPECT_EQ(cube->Local().scale, (KyrVector3f{1.5f, 2.5f, 3.5f}));
    // Shows that the loaded morph track is bound to the mesh and really writes to it.
    EXPECT_NE(morph->GetVertices()->Elements(), rest);
    // Bound, the quaternion and morph tracks carry their curves: they save
    // and load back the same.
    const std::vector<uint8_t> bound = testing::SaveBody(root.Get());
    KyrStream reread;
    ASSERT_TRUE(reread.LoadBuffer(0, int32_t(bound.size()), bound.data())) << reread.GetLastError();
    // Compared with the bound state and not with the bytes of the first load, because binding
    // changes what the tracks store.
    EXPECT_EQ(testing::SaveBody(reread.GetObjectAt(0)), bound);
    // One gizmo per animated object: "alpha", "cube", "lamp", "swivel".
    ASSERT_EQ(gizmos.get_gizmo_count(), 4);
    EXPECT_STREQ(gizmos.get_gizmo(3)->get_name(), "swivel");
    EXPECT_EQ(gizmos.get_gizmo(3)->get_parameter_count(), 3);
}

}  // namespace
}  // namespace vistrada
