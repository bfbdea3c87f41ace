// Tracks that follow the framework's parameters: float and integer tracks
// against the same keys built by hand as framework parameters, out-of-range
// kinds, angles, the timing check with its warning, the vector and colour
// tracks, fields of the wrong kind, and the tracks' stream records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "player/controller.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"
#include "player/time_context.h"
#include "player/value_key.h"
#include "scene/animation/kyr_color_rgb_rada_controller.h"
#include "scene/animation/kyr_float_rada_controller.h"
#include "scene/animation/kyr_int_rada_controller.h"
#include "scene/animation/kyr_vector2_rada_controller.h"
#include "scene/animation/kyr_vector3_rada_controller.h"
#include "scene/core/kyr_stream.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_alpha_state.h"
#include "scene_player/scene_parameter_container.h"
#include "tests/support/rada_track_fixture.h"

namespace vistrada {
namespace {

using testing::RadaTrackFixture;

// Runs keyed tracks from attachment to the property they write, and through saving and loading. A
// test gives a track its kind, unit and keys, attaches it to a scene object under a property id,
// publishes the object so that framework parameters are built, and then updates the track at a
// time and reads the property. That order matters, since publishing is where keys are checked and
// the loaded value is taken over. Float results are compared with a parameter built by hand from
// the same keys; other expectations are worked out directly. The stream tests need no publishing.
constexpr float kPi = std::numbers::pi_v<float>;

// Sets only the time and the first component; the tangents, flags and other components keep their
// defaults. Tests with several components fill the rest themselves.
KyrRadaRawKey Key(float time, float value) {
    KyrRadaRawKey key;
    key.time = time;
    key.values[0] = value;
    return key;
}

// Slots 2 to 4 of tcb are tension, continuity and bias. Slots 0 and 1, the ease in and ease out
// that HandBuilt reads, are left at their defaults.
KyrRadaRawKey SmoothKey(float time, float value, float tension, float continuity, float bias) {
    KyrRadaRawKey key = Key(time, value);
    key.tcb[2] = tension;
    key.tcb[3] = continuity;
    key.tcb[4] = bias;
    return key;
}

// The hand-built twin of a float track: the same keys as framework keys.
struct HandBuilt {
    FloatParameter parameter{nullptr, 0, "hand", 1, {0}, {}, {}, 0.01f, true};

    HandBuilt(const std::vector<KyrRadaRawKey>& keys, int32_t key_kind, uint8_t before, uint8_t after) {
        auto* controller = new Controller(nullptr, kControllerFloat);
        controller->set_before_mode(before);
        controller->set_after_mode(after);
        // Indexed by the key kind, so only kinds 0 to 2 may be passed in: hold, linear and smooth.
        // Bezier keys, kind 3, have no twin here and are tested with direct numbers further down.
        const uint32_t flags[] = {key_flags::kHold, key_flags::kLinear, key_flags::kSmooth};
        for (const KyrRadaRawKey& raw : keys) {
            // Framework keys sit at whole ticks. The fixture's grid makes 128 ticks 1/16 s, so a
            // second is 2048 ticks and a key at 0.5 s lands on tick 1024. The key times of the
            // test are whole ticks, so the cast loses nothing.
            auto* key = static_cast<ValueKey*>(controller->add_key(int32_t(raw.time * RadaTrackFixture::kTicksPerSecond)));
            key->set_flags(flags[key_kind]);
            key->values[0] = raw.values[0];
            key->ease_in = raw.tcb[0];
            key->ease_out = raw.tcb[1];
            key->tension = raw.tcb[2];
            key->continuity = raw.tcb[3];
            key->bias = raw.tcb[4];
        }
        // Tangents of smooth keys come from their neighbours in time, so the keys have to be in
        // order before the tangents are computed, and both have to be done before any value is
        // read.
        controller->sort_keys();
        controller->update_tangents();
        parameter.set_controller(controller);
        parameter.set_flags(0x380);
    }
};

class RadaTrackTest : public RadaTrackFixture {};

// ---- Float tracks against framework parameters -----------------------------

struct KindCase {
    int32_t key_kind;
    int32_t ort_before;
    int32_t ort_after;
};

class FloatTrackKinds : public RadaTrackFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FloatTrackKinds, WriteWhatTheSameFrameworkKeysGiveAtEveryFrameTick) {
    const KindCase c = GetParam();
    const std::vector<KyrRadaRawKey> keys = {SmoothKey(0.5f, 1.0f, 0.2f, 0.0f, 0.0f), SmoothKey(1.0f, 4.0f, 0.0f, 0.3f, 0.1f),
                                             SmoothKey(2.0f, -2.0f, -0.4f, 0.0f, 0.5f), SmoothKey(2.5f, 3.0f, 0, 0, 0)};
    auto* light = new KyrPointLight();
    light->SetName("lamp");
    // The light is created as a plain pointer for convenient access to its fields; this reference
    // keeps it alive for the test. The same pairing recurs throughout the tests below.
    KyrRef<KyrObject> held = light;
    auto* track = new KyrFloatRadaController();
    track->SetKeyKind(c.key_kind);
    // Index 0 is the kind used before the first key and index 1 the kind used after the last.
    track->SetORT(0, c.ort_before);
    track->SetORT(1, c.ort_after);
    for (const KyrRadaRawKey& key : keys) track->RawKeys().Add(c.key_kind, key);
    Attach(*light, track, 1130, "intensity");
    ASSERT_EQ(Publish(*light), 0);
    HandBuilt twin(keys, c.key_kind, uint8_t(c.ort_before), uint8_t(c.ort_after));

    // Frames -30 to 120 cover -1 s to 4 s at 30 frames a second, while the keys lie between 0.5 s
    // and 2.5 s. Both out-of-range sides are therefore exercised as well as the segments between
    // keys.
    for (int frame = -30; frame <= 120; ++frame) {
        const float seconds = float(frame) / 30.0f;
        UpdateAt(*track, seconds);
        // The time is cut towards zero to a whole tick: frame 1 gives 68.27 and so 68, frame -1
        // gives -68 and not -69. Rounding down would pick another tick before time 0 and break the
        // exact comparison below.
        const int32_t tick = int32_t(std::trunc(double(seconds) * kTicksPerSecond));
        EXPECT_EQ(light->intensity, twin.parameter.value_at(tick)[0]) << "frame " << frame;
    }
}

// The first three cases go through the key kinds with out-of-range kind 0 on both sides. The
// others use different kinds before and after, so that swapping the two sides would show.
INSTANTIATE_TEST_SUITE_P(KeyKindsAndLoops, FloatTrackKinds,
                         ::testing::Values(KindCase{0, 0, 0}, KindCase{1, 0, 0}, KindCase{2, 0, 0}, KindCase{1, 2, 3},
                                           KindCase{2, 3, 2}, KindCase{0, 1, 2}));

TEST_F(RadaTrackTest, AnAngleTrackShowsDegreesAndWritesRadians) {
    auto* light = new KyrPointLight();
    light->SetName("lamp");
    KyrRef<KyrObject> held = light;
    light->intensity = kPi;  // the loaded value: 180 degrees in the parameter
    auto* track = new KyrFloatRadaController();
    track->SetUnit(KyrFloatRadaController::kAngleUnit);
    // Both keys hold the same angle, so the value is 90 degrees at any tick and the checks concern
    // the conversion alone.
    track->RawKeys().Add(1, Key(0.0f, kPi / 2));
    track->RawKeys().Add(1, Key(1.0f, kPi / 2));
    Attach(*light, track, 1130, "angle");
    ASSERT_EQ(Publish(*light), 0);
    auto* parameter = static_cast<FloatParameter*>(Published(*track));
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->get_style_code(), 0x41u);
    EXPECT_FLOAT_EQ(parameter->value_at(100)[0], 90.0f);
    // The constant comes from the property's loaded value π, not from the keys, and is converted
    // to degrees like them.
    EXPECT_FLOAT_EQ(parameter->constant()[0], 180.0f);
    EXPECT_FLOAT_EQ(light->intensity, kPi) << "building leaves the property alone";
    UpdateAt(*track, 0.5f);
    EXPECT_FLOAT_EQ(light->intensity, kPi / 2);
}

// ---- Out-of-range kinds of Bezier tracks -------------------------------------

TEST_F(RadaTrackTest, RepeatingBezierKeysMapTimesIntoTheirRange) {
    auto* light = new KyrPointLight();
    light->SetName("lamp");
    KyrRef<KyrObject> held = light;
    auto* track = new KyrFloatRadaController();
    track->SetKeyKind(3);
    track->SetORT(0, 2);
    track->SetORT(1, 3);
    for (float t : {1.0f, 2.0f, 3.0f}) track->RawKeys().Add(3, Key(t, t * 10.0f));
    // Repetition works on the range from the first key to the last, so it is computed after the
    // keys have been added: here 1 to 3, a length of 2.
    track->ComputeTimeRange();
    Attach(*light, track, 1130, "bezier");
    ASSERT_EQ(Publish(*light), 0);
    // Returns a copy of the intensity, so two calls can be compared although both write the same
    // field of the same light.
    auto value_at = [&](float seconds) {
        UpdateAt(*track, seconds);
        return light->intensity;
    };
    // Times outside are moved by whole lengths of 2: 4 - 2 = 2, and 0.5 + 2 = 2.5. The range is
    // open at its end, so 3 becomes 1 and gives 10 rather than the last key's 30.
    EXPECT_FLOAT_EQ(value_at(4.0f), value_at(2.0f));
    EXPECT_FLOAT_EQ(value_at(0.5f), value_at(2.5f));
    EXPECT_FLOAT_EQ(value_at(3.0f), 10.0f) << "the end of the range maps to its start";
    EXPECT_FLOAT_EQ(value_at(1.0f), 10.0f);
}

TEST_F(RadaTrackTest, BezierSegmentsHoldByFlagAndFollowTheirTangents) {
    auto* light = new KyrPointLight();
    light->SetName("lamp");
    KyrRef<KyrObject> held = light;
    auto* track = new KyrFloatRadaController();
    track->SetKeyKind(3);
    KyrRadaRawKey a = Key(0.0f, 0.0f), b = Key(1.0f, 8.0f), c = Key(2.0f, 0.0f);
    a.out_tangent[0] = 2.0f;  // the curve leaves 0 towards 2
    // The flag concerns the segment that begins at b, from 1 to 2. The segment leading up to b is
    // still a curve, and c takes over with its own value at time 2.
    b.flags = KyrRadaRawKeys::kHoldsNextSegment;
    for (const KyrRadaRawKey& key : {a, b, c}) track->RawKeys().Add(3, key);
    Attach(*light, track, 1130, "bezier");
    ASSERT_EQ(Publish(*light), 0);
    UpdateAt(*track, 0.5f);
    // Halfway, without ease: y0/8 + 3/8·(y0 + 2) + 3/8·(y1 + 0) + y1/8.
    EXPECT_NEAR(light->intensity, 0.75f + 3.0f + 1.0f, 1e-3f);
    UpdateAt(*track, 1.5f);
    EXPECT_FLOAT_EQ(light->intensity, 8.0f) << "flag 4 holds the segment that starts at the key";
    UpdateAt(*track, 2.0f);
    EXPECT_FLOAT_EQ(light->intensity, 0.0f);
}

TEST(EaseTime, IsTheParameterWhereTheEaseCurveReachesTheFraction) {
    EXPECT_EQ(EaseTime(0.0f, 0.3f, 0.3f), 0.0f);
    EXPECT_EQ(EaseTime(1.0f, 0.3f, 0.3f), 1.0f);
    // A fraction this close to the end gives exactly 1. Following the curve would give a little
    // less, since near its end it climbs at 3 × 0.3 = 0.9 and reaches 0.99995 just before 1.
    EXPECT_EQ(EaseTime(0.99995f, 0.3f, 0.3f), 1.0f);
    // Control values 0, 1/3, 2/3, 1 make the curve the identity.
    EXPECT_NEAR(EaseTime(0.3f, 1.0f / 3.0f, 1.0f / 3.0f), 0.3f, 1e-3f);
}

// ---- Integer tracks ----------------------------------------------------------

TEST_F(RadaTrackTest, IntegerTracksWriteNumbersAndBooleans) {
    auto* node = new KyrNode();
    node->SetName("box");
    KyrRef<KyrObject> held = node;
    auto* state = new KyrAlphaState();
    KyrRef<KyrObject> state_held = state;
    auto* number = new KyrIntRadaController();
    number->SetUnit(KyrIntRadaController::kEnumerationUnit);
    number->AddLabel(3, "LESS");
    number->AddLabel(6, "GEQUAL");
    number->SetKeyKind(0);
    number->RawKeys().Add(0, Key(0.0f, 3.0f));
    number->RawKeys().Add(0, Key(1.0f, 6.0f));
    state->SetName("alpha");
    Attach(*state, number, 1178, "func");
    auto* visible = new KyrIntRadaController();
    visible->SetUnit(KyrIntRadaController::kBooleanUnit);
    visible->SetKeyKind(0);
    visible->RawKeys().Add(0, Key(0.0f, 0.0f));
    // A key value of 5 is neither 0 nor 1 on purpose: it tells writing a normalised boolean from
    // writing the number itself.
    visible->RawKeys().Add(0, Key(1.0f, 5.0f));
    Attach(*node, visible, 1029, "shown");
    ASSERT_EQ(Publish(*state), 0);
    ASSERT_EQ(Publish(*node), 0);

    auto* labels = static_cast<IntParameter*>(Published(*number));
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->get_label_count(), 2);
    // Labels are looked up by position, not by the value they stand for: index 1 is the second one
    // added, whose value is 6.
    EXPECT_STREQ(labels->get_label_text(1), "GEQUAL");
    auto* boolean = static_cast<IntParameter*>(Published(*visible));
    ASSERT_NE(boolean, nullptr);
    EXPECT_STREQ(boolean->get_label_text(1), "True");
    EXPECT_EQ(boolean->constant(), 1) << "the loaded byte";

    UpdateAt(*number, 0.5f);
    UpdateAt(*visible, 0.5f);
    // The keys are of the hold kind, so halfway between them the first key still applies: 3 for
    // the function and 0, hidden, for the node.
    EXPECT_EQ(state->test_func, 3);
    EXPECT_FALSE(node->IsVisible());
    UpdateAt(*number, 1.5f);
    UpdateAt(*visible, 1.5f);
    EXPECT_EQ(state->test_func, 6);
    uint8_t byte = 0;
    // The property is a single byte, so exactly one is copied. IsVisible would not do here,
    // because a 5 left in the byte could also count as visible.
    std::memcpy(&byte, node->GetProperty(1029), 1);
    EXPECT_EQ(byte, 1) << "any value but 0 writes 1";
}

// ---- The timing check ----------------------------------------------------------

struct TimingCase {
    const char* what;
    std::vector<float> times;
    bool passes;
};

class TimingCheck : public RadaTrackFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TimingCheck, KeysMustSitOnTheGridOnePerSlot) {
    const TimingCase& c = GetParam();
    auto* light = new KyrPointLight();
    light->SetName("lamp");
    KyrRef<KyrObject> held = light;
    light->intensity = 0.25f;
    auto* track = new KyrFloatRadaController();
    for (float t : c.times) track->RawKeys().Add(1, Key(t, 7.0f));
    Attach(*light, track, 1130, "power");
    // Publishing runs inside the capture, which collects the warnings as strings for the test to
    // examine. The update comes afterwards, to see whether the track still writes anything.
    std::vector<std::string> boxes = CaptureMessageBoxes([&] { Publish(*light); });
    UpdateAt(*track, 0.5f);
    if (c.passes) {
        EXPECT_TRUE(boxes.empty()) << c.what;
        EXPECT_EQ(light->intensity, 7.0f) << c.what;
    } else {
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0],
                  "Error: Animation track: lamp: power has invalid vistrada timing synchronization.\nYou must export "
                  "the scene from MAX with the same settings as you have in demo properties in vistrada.");
        // A failed check does more than warn: the later update leaves the loaded 0.25 in place
        // instead of the 7 that every key carries.
        EXPECT_EQ(light->intensity, 0.25f) << c.what << ": the property keeps its loaded value";
    }
}

// The fixture's grid: 512 / (time value 1 × division 4) = 128 ticks, 1/16 s.
INSTANTIATE_TEST_SUITE_P(
    Grid, TimingCheck,
    ::testing::Values(TimingCase{"on the grid", {0.0f, 0.0625f, 1.0f}, true},
                      TimingCase{"one tick off", {0.0f, 0.0625f + 1.0f / RadaTrackFixture::kTicksPerSecond}, false},
                      TimingCase{"two keys in one slot", {0.5f, 0.5f}, false}));

TEST_F(RadaTrackTest, TheTimingWarningShowsOncePerContextHoweverManyTracksFail) {
    auto* light = new KyrPointLight();
    light->SetName("lamp");
    KyrRef<KyrObject> light_held = light;
    for (uint32_t id : {1130u, 1127u}) {
        auto* track = new KyrFloatRadaController();
        // At 2048 ticks a second 0.01 s is about 20 ticks, well off the grid of 128, so both
        // tracks fail the check.
        track->RawKeys().Add(1, Key(0.01f, 1.0f));
        Attach(*light, track, id, nullptr);
    }
    std::vector<std::string> boxes = CaptureMessageBoxes([&] { Publish(*light); });
    ASSERT_EQ(boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The track was attached with a null name, and the message then uses its general wording.
    EXPECT_EQ(boxes[0].rfind("Error: Unknown animation track has invalid", 0), 0u) << "a track without a name";
    boxes = CaptureMessageBoxes([&] { Publish(*light); });
    EXPECT_EQ(boxes.size(), 1u) << "a new context re-arms the warning";
}

// ---- Vector and colour tracks --------------------------------------------------

TEST_F(RadaTrackTest, VectorAndColourTracksWriteTheirComponents) {
    auto* node = new KyrNode();
    node->SetName("box");
    KyrRef<KyrObject> held = node;
    auto* move = new KyrVector3RadaController();
    KyrRadaRawKey from, to;
    from.values[0] = 1, from.values[1] = 2, from.values[2] = 3;
    to.time = 1.0f, to.values[0] = 3, to.values[1] = 2, to.values[2] = 1;
    move->RawKeys().Add(1, from);
    move->RawKeys().Add(1, to);
    Attach(*node, move, 1025, "move");
    auto* light = new KyrPointLight();
    light->SetName("lamp");
    KyrRef<KyrObject> light_held = light;
    auto* colour = new KyrColorRGBRadaController();
    KyrRadaRawKey bright;
    // The track holds four components while the light's colour has three, so the last one has no
    // place in the property. The first two lie outside [0, 1] on either side to exercise the
    // clamp.
    bright.values[0] = 1.5f, bright.values[1] = -0.2f, bright.values[2] = 0.5f, bright.values[3] = 1.0f;
    colour->RawKeys().Add(0, bright);
    Attach(*light, colour, 1125, "diffuse");
    // The single bar makes both calls run whatever the first returns; a double bar would skip the
    // second after a nonzero result.
    ASSERT_EQ(Publish(*node) | Publish(*light), 0);

    UpdateAt(*move, 0.5f);
    UpdateAt(*colour, 0.5f);
    // Halfway between (1, 2, 3) and (3, 2, 1) the components are 2, 2 and 2; the first rises while
    // the last falls, so each has been interpolated on its own.
    EXPECT_EQ(node->Local().translate, (KyrVector3f{2, 2, 2}));
    EXPECT_EQ(light->diffuse, (KyrColorRGB{1.0f, 0.0f, 0.5f})) << "colours are clamped to [0, 1]";
    EXPECT_EQ(Published(*colour)->get_style_code(), 16u);
}

// ---- Fields of the wrong kind ----------------------------------------------------

TEST_F(RadaTrackTest, ATrackOnAFieldOfAnotherKindStaysInert) {
    auto* node = new KyrNode();
    node->SetName("box");
    KyrRef<KyrObject> held = node;
    const KyrTransformLayer before = node->Local();
    auto* on_byte = new KyrFloatRadaController();  // 4 bytes into the visible byte
    on_byte->RawKeys().Add(1, Key(0.0f, 1e9f));
    Attach(*node, on_byte, 1029, "a");
    auto* on_quaternion = new KyrVector2RadaController();  // 8 bytes into a 16-byte rotation
    on_quaternion->RawKeys().Add(1, Key(0.0f, 5.0f));
    Attach(*node, on_quaternion, 1026, "b");
    // No property of the node has the id 4242, so this track has nowhere to write. The result of
    // Publish is left unchecked, because what matters is that the node's values do not change.
    auto* on_nothing = new KyrVector3RadaController();
    on_nothing->RawKeys().Add(1, Key(0.0f, 5.0f));
    Attach(*node, on_nothing, 4242, "c");
    Publish(*node);
    for (KyrRadaController* track : std::vector<KyrRadaController*>{on_byte, on_quaternion, on_nothing})
        UpdateAt(*track, 0.0f);
    EXPECT_TRUE(node->IsVisible());
    EXPECT_EQ(node->Local().rotate, before.rotate);
    EXPECT_EQ(node->Local().translate, before.translate);
}

TEST_F(RadaTrackTest, TracksThatAreNotHostLinkedDoNothing) {
    auto* light = new KyrPointLight();
    light->SetName("lamp");
    KyrRef<KyrObject> held = light;
    light->intensity = 0.5f;
    auto* track = new KyrFloatRadaController();
    track->RawKeys().Add(1, Key(0.0f, 3.0f));
    Attach(*light, track, 1130, "off");
    // Switched off after attaching but before publishing, where the link decides whether a
    // parameter is built. Publishing still returns 0 and leaves no gizmo, so such a track is
    // passed over and not counted as a failure.
    track->SetHostLinked(false);
    EXPECT_EQ(Publish(*light), 0);
    EXPECT_EQ(gizmos.get_gizmo_count(), 0);
    UpdateAt(*track, 0.0f);
    EXPECT_EQ(light->intensity, 0.5f);
}

// ---- Stream records -------------------------------------------------------------

KyrRef<KyrObject> RoundTrip(KyrObject* object, std::vector<uint8_t>* saved = nullptr) {
    KyrStream out;
    out.Insert(object);
    std::vector<uint8_t> body;
    EXPECT_TRUE(out.SaveBuffer(body));
    KyrStream in;
    EXPECT_TRUE(in.LoadBuffer(0, int32_t(body.size()), body.data())) << in.GetLastError();
    if (saved) *saved = body;
    return in.GetObjectCount() ? KyrRef<KyrObject>(in.GetObjectAt(0)) : KyrRef<KyrObject>();
}

// Saves, loads and saves again, then compares the two byte sequences, so a field lost or altered
// on the way shows up even if no check names it. The tracks differ in key kind, and two have no
// keys, which covers empty key lists.
TEST(RadaTrackStream, EveryValueTrackSavesBackByteForByte) {
    auto* node = new KyrNode();
    KyrRef<KyrObject> held = node;
    auto* number = new KyrIntRadaController();
    number->SetUnit(1);
    number->AddLabel(4, "four");
    number->SetKeyKind(2);
    number->RawKeys().Add(2, SmoothKey(0.5f, 4.0f, 0.1f, 0.2f, 0.3f));
    node->AttachController(number);
    auto* angle = new KyrFloatRadaController();
    angle->SetUnit(1);
    angle->SetKeyKind(3);
    angle->RawKeys().Add(3, Key(0.0f, 1.0f));
    node->AttachController(angle);
    auto* pair = new KyrVector2RadaController();
    pair->SetExposed(true);
    pair->SetParamID(77);
    node->AttachController(pair);
    auto* colour = new KyrColorRGBRadaController();
    colour->RawKeys().Add(1, Key(1.0f, 0.5f));
    node->AttachController(colour);
    node->AttachController(new KyrVector3RadaController());

    std::vector<uint8_t> first, second;
    KyrRef<KyrObject> loaded = RoundTrip(node, &first);
    ASSERT_TRUE(loaded);
    RoundTrip(loaded.Get(), &second);
    EXPECT_EQ(first, second);
    // The integer track was attached first and is found at the head of the controller list. The
    // pair is looked up by its parameter id 77 instead.
    auto* reloaded_number = KyrCast<KyrIntRadaController>(loaded->GetControllers());
    ASSERT_NE(reloaded_number, nullptr);
    EXPECT_STREQ(reloaded_number->GetLabelText(0), "four");
    EXPECT_EQ(reloaded_number->RawKeys().Count(), 1);
    EXPECT_EQ(reloaded_number->RawKeys().Value(0, 0), 4.0f);
    auto* reloaded_pair = KyrCast<KyrRadaController>(loaded->FindTrack(77));
    ASSERT_NE(reloaded_pair, nullptr);
    EXPECT_TRUE(reloaded_pair->IsExposed());
}

TEST(RadaTrackStream, RecordsWithImpossibleKeysFailTheLoad) {
    auto* node = new KyrNode();
    KyrRef<KyrObject> held = node;
    auto* track = new KyrFloatRadaController();
    track->RawKeys().Add(1, Key(0.0f, 1.0f));
    node->AttachController(track);
    KyrStream out;
    out.Insert(node);
    std::vector<uint8_t> body;
    ASSERT_TRUE(out.SaveBuffer(body));
    // The raw keys' count is the last word but the two of the one key.
    const size_t count_at = body.size() - 12;
    ASSERT_EQ(body[count_at], 1);

    std::vector<uint8_t> too_many = body;
    // Changes the low byte only, so the record claims 200 keys, or 1600 bytes, with 8 bytes left.
    too_many[count_at] = 200;
    KyrStream in;
    EXPECT_FALSE(in.LoadBuffer(0, int32_t(too_many.size()), too_many.data()));

    // Key kind 9 has no record layout.
    track->SetKeyKind(9);
    track->RawKeys().Clear();
    // The key is stored in the linear layout while the track says kind 9. Saving accepts that;
    // loading has to refuse it, because without a layout it cannot know how many bytes a key
    // takes. The message is checked too, so that another failure does not pass for this one.
    track->RawKeys().Add(1, Key(0.0f, 1.0f));
    std::vector<uint8_t> unknown_kind;
    KyrStream again;
    again.Insert(node);
    ASSERT_TRUE(again.SaveBuffer(unknown_kind));
    KyrStream in_kind;
    EXPECT_FALSE(in_kind.LoadBuffer(0, int32_t(unknown_kind.size()), unknown_kind.data()));
    EXPECT_NE(in_kind.GetLastError().find("unknown key kind"), std::string::npos) << in_kind.GetLastError();
}

}  // namespace
}  // namespace vistrada
