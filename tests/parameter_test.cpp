// Animated parameters: key evaluation, tangents, easing, file keys, the
// parameter kinds' rules and their storage.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/controller.h"
#include "player/file_key.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/key_math.h"
#include "player/value_key.h"
#include "tests/support/test_classes.h"

namespace vistrada {
namespace {

using namespace chunk_status;
using testing::TestEffect;
using testing::TestImportable;

// One key as a test writes it: the tick, the value of channel 0, and the key_flags kind that
// decides how the curve leaves and enters it.
struct KeySpec {
    int32_t time;
    float value;
    uint32_t flags;
};

// A one-channel float controller with the given keys and loop modes.
void fill(Controller& controller, std::initializer_list<KeySpec> keys, uint8_t before = 1, uint8_t after = 1) {
    controller.set_before_mode(before);
    controller.set_after_mode(after);
    for (const KeySpec& spec : keys) {
        // The cast holds because float and int controllers keep ValueKeys; a file controller must
        // not be passed here, since its keys are FileKeys.
        auto* key = static_cast<ValueKey*>(controller.add_key(spec.time));
        key->values[0] = spec.value;
        key->set_flags(spec.flags);
    }
    // Values and flags are written straight into the keys, so the tangents are computed once,
    // after the last key is in place. Smooth segments evaluated before this would use stale
    // tangents.
    controller.update_tangents();
}

float value_at(Controller& controller, int32_t tick) {
    // The odd start value shows up in a failure if get_float leaves its output unwritten. With no
    // keys it must still write 0.
    float value = -12345.0f;
    controller.get_float(&value, tick);
    return value;
}

constexpr uint32_t L = key_flags::kLinear;
constexpr uint32_t S = key_flags::kSmooth;
constexpr uint32_t H = key_flags::kHold;

TEST(ControllerEvaluation, ValuesAtTicksForEachModeAndKeyKind) {
    struct Case {
        const char* what;
        std::initializer_list<KeySpec> keys;
        uint8_t before, after;
        int32_t tick;
        float expected;
    };
    // Repeating modes fold the tick into the key range. With keys at 0 and 100, tick 275 becomes
    // 75 and gives 7.5, and -1030 becomes 70 and gives 7. At -100 the remainder is 0, which before
    // the range means its end, so the result is 10 and not 0. Where two keys share a time, the
    // later one starts the next segment: from 8 at tick 50 to 10 at tick 100, tick 75 gives 9.
    const Case cases[] = {
        {"no keys", {}, 1, 1, 10, 0.0f},
        {"one key", {{50, 7, L}}, 1, 1, -1000, 7.0f},
        {"one key, repeating", {{50, 7, L}}, 2, 2, 1000, 7.0f},
        {"linear halfway", {{0, 0, L}, {100, 10, L}}, 1, 1, 50, 5.0f},
        {"at the last key", {{0, 0, L}, {100, 10, L}}, 1, 1, 100, 10.0f},
        {"after the last key holds", {{0, 0, L}, {100, 10, L}}, 1, 1, 150, 10.0f},
        {"before the first key holds", {{0, 0, L}, {100, 10, L}}, 1, 1, -5, 0.0f},
        {"after-mode 2 repeats", {{0, 0, L}, {100, 10, L}}, 1, 2, 150, 5.0f},
        {"after-mode 3 repeats", {{0, 0, L}, {100, 10, L}}, 1, 3, 275, 7.5f},
        {"before-mode 2 repeats", {{0, 0, L}, {100, 10, L}}, 2, 1, -50, 5.0f},
        {"before-mode 2, remainder 0", {{0, 0, L}, {100, 10, L}}, 2, 1, -100, 10.0f},
        {"before-mode 2, far before", {{0, 0, L}, {100, 10, L}}, 2, 1, -1030, 7.0f},
        {"hold keeps its value", {{0, 1, H}, {100, 5, L}}, 1, 1, 99, 1.0f},
        {"hold jumps at the next key", {{0, 1, H}, {100, 5, L}}, 1, 1, 100, 5.0f},
        {"linear into a hold key is linear", {{0, 0, L}, {100, 10, H}}, 1, 1, 25, 2.5f},
        {"two keys at one time, repeating", {{0, 1, L}, {0, 2, L}}, 2, 2, 77, 2.0f},
        {"two keys at one time, before", {{0, 1, L}, {0, 2, L}}, 2, 2, -77, 1.0f},
        {"duplicate interior time", {{0, 0, L}, {50, 4, L}, {50, 8, L}, {100, 10, L}}, 1, 1, 75, 9.0f},
        // Smooth pair: tangents (b - a); Hermite at s = 0.5 is the midpoint.
        {"two smooth keys, midpoint", {{0, 0, S}, {100, 10, S}}, 1, 1, 50, 5.0f},
        // Linear then smooth is Hermite: a.out = (1/2)(3 * 10 - 0) = 15 (b.in
        // is still 0 then), b.in = (1/2)(3 * 10 - 15) = 7.5; at s = 0.25:
        // 0.15625 * 10 + 0.140625 * 15 - 0.046875 * 7.5.
        {"linear into smooth is Hermite", {{0, 0, L}, {100, 10, S}}, 1, 1, 25, 3.3203125f},
    };
    for (const Case& c : cases) {
        // A fresh controller for each case, because fill adds to the keys already there.
        Controller controller(nullptr, kControllerFloat);
        fill(controller, c.keys, c.before, c.after);
        EXPECT_FLOAT_EQ(value_at(controller, c.tick), c.expected) << c.what;
    }
}

TEST(ControllerEvaluation, ExtremeTicksAndModesNeverFault) {
    Controller controller(nullptr, kControllerFloat);
    // The keys lie 4,000,000,000 ticks apart, more than an int32_t can hold, so time differences
    // must be taken in a wider type. The smooth second key makes the segment Hermite with tangents
    // 3 and 1.5, which are flat enough for the curve to stay between 1 and 3.
    fill(controller, {{-2000000000, 1, L}, {2000000000, 3, S}}, 3, 3);
    for (int32_t tick : {INT32_MIN, -2000000001, 0, 2000000000, INT32_MAX}) {
        const float value = value_at(controller, tick);
        EXPECT_GE(value, 1.0f) << tick;
        EXPECT_LE(value, 3.0f) << tick;
    }
}

TEST(ControllerEvaluation, IntegersTruncateTowardsZero) {
    // Truncation takes -2.9 to -2, where rounding down would give -3. 3e10 does not fit an
    // int32_t, and converting it directly is undefined in C++, so the result must stop at
    // INT32_MAX.
    for (auto [stored, expected] : {std::pair{2.9f, 2}, {-2.9f, -2}, {0.5f, 0}, {3e10f, INT32_MAX}}) {
        Controller controller(nullptr, kControllerInt);
        fill(controller, {{0, stored, H}});
        int32_t value = 0;
        controller.get_int(&value, 0);
        EXPECT_EQ(value, expected) << stored;
    }
}

TEST(KeyMath, EaseCurve) {
    struct Case {
        float u, ease_out, ease_in, expected;
    };
    // When the two eases add up to more than 1 they are scaled to a sum of 1. The slope factor is
    // g = 1 / (2 - out - in). Below ease_out the curve is g / out * u * u: for 0.25 with 0.5 and
    // 0.5 that is 1 / 0.5 * 0.0625 = 0.125. Between the two eases it is the straight line g * (2u
    // - out), which the last row follows because its ease_in is 0.
    const Case cases[] = {
        {0.25f, 1.0f, 1.0f, 0.125f},     // normalised to 0.5 each, g = 1
        {0.75f, 1.0f, 1.0f, 0.875f},
        {0.25f, 0.0f, 0.0f, 0.25f},      // no ease
        {0.0f, 0.5f, 0.5f, 0.0f},
        {1.0f, 0.5f, 0.5f, 1.0f},
        {0.25f, 0.5f, 0.0f, (1.0f / 1.5f) / 0.5f * 0.0625f},
        {0.75f, 0.5f, 0.0f, (1.0f / 1.5f) * (1.5f - 0.5f)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(key_math::ease(c.u, c.ease_out, c.ease_in), c.expected)
            << c.u << " " << c.ease_out << " " << c.ease_in;
}

TEST(KeyMath, EaseWithLinearKeys) {
    Controller controller(nullptr, kControllerFloat);
    fill(controller, {{0, 0, L}, {100, 10, L}});
    // The ease of a segment comes from ease_out of the key it leaves and ease_in of the key it
    // reaches. At tick 25, u = 0.25 is eased to 0.125 before interpolating, so the value is 1.25
    // instead of 2.5. Tangents play no part between linear keys, so no update is needed.
    static_cast<ValueKey*>(controller.get_key(0))->ease_out = 1.0f;
    static_cast<ValueKey*>(controller.get_key(1))->ease_in = 1.0f;
    EXPECT_FLOAT_EQ(value_at(controller, 25), 1.25f);
}

// The index must name an existing key of a float or int controller; neither the index nor the cast
// is checked.
ValueKey& key(Controller& controller, int index) { return *static_cast<ValueKey*>(controller.get_key(index)); }

TEST(Tangents, TwoSmoothKeysUseTheirTension) {
    Controller controller(nullptr, kControllerFloat);
    fill(controller, {{0, 2, S}, {100, 10, S}});
    // With two smooth keys, each tangent is (1 - tension) times the difference of 8. Key 0 gets
    // 0.5 * 8 = 4, and key 1, whose tension stays 0, gets the full 8.
    key(controller, 0).tension = 0.5f;
    // Changing tension on a key does not touch the stored tangents; they follow at the next
    // update.
    controller.update_tangents();
    EXPECT_FLOAT_EQ(key(controller, 0).out_tangents[0], 4.0f);
    EXPECT_FLOAT_EQ(key(controller, 1).in_tangents[0], 8.0f);
}

TEST(Tangents, InteriorKeysAreKochanekBartels) {
    Controller controller(nullptr, kControllerFloat);
    // The key times are uneven on purpose: 100 ticks before the middle key and 200 after it. With
    // equal gaps both scales would be 1 and a missing scale would go unnoticed.
    fill(controller, {{0, 0, S}, {100, 10, S}, {300, 30, S}});
    // Scales 2 * 100 / 300 (in) and 2 * 200 / 300 (out) of (20 + 10) / 2.
    EXPECT_FLOAT_EQ(key(controller, 1).in_tangents[0], 10.0f);
    EXPECT_FLOAT_EQ(key(controller, 1).out_tangents[0], 20.0f);

    ValueKey& middle = key(controller, 1);
    // At continuity 0 the scales are 2/3 and 4/3. At 1 they drop out, so the results below depend
    // on bias and continuity alone, with 20 as the difference to the next key and 10 as the one
    // from the previous key.
    middle.continuity = 1.0f;  // scales blend fully to 1
    middle.bias = 0.5f;
    controller.update_tangents();
    // in = (1)(0.5)(2)/2 * 20 + (1)(1.5)(0)/2 * 10; out = 0 * 20 + (1.5)(2)/2 * 10.
    EXPECT_FLOAT_EQ(middle.in_tangents[0], 10.0f);
    EXPECT_FLOAT_EQ(middle.out_tangents[0], 15.0f);
}

TEST(Tangents, EndKeysFollowTheirNeighboursOrWrap) {
    const std::initializer_list<KeySpec> keys = {{0, 0, S}, {100, 10, S}, {200, 20, S}, {300, 5, S}};
    Controller plain(nullptr, kControllerFloat);
    // Without repeating there is no neighbour past the last key, so its tangent is taken from the
    // key before it, and key 2 must be worked out first.
    fill(plain, keys);
    // Key 2 is interior: tangents -2.5; the last key: (1/2)(3 * (5 - 20) + 2.5).
    EXPECT_FLOAT_EQ(key(plain, 2).out_tangents[0], -2.5f);
    EXPECT_FLOAT_EQ(key(plain, 3).in_tangents[0], -21.25f);

    Controller looping(nullptr, kControllerFloat);
    // When the range of 300 ticks repeats, key 3 and key 0 fall on the same tick. The neighbour
    // across the seam is therefore one key further in: key 1 after the end, key 2 before the
    // start. For key 3 the differences are -15 and 5, half their sum is -5, and both gaps are 100
    // ticks, so no scaling shows.
    fill(looping, keys, 3, 3);
    // After the last key the range wraps to key 1 (time 100 + 300).
    EXPECT_FLOAT_EQ(key(looping, 3).in_tangents[0], -5.0f);
    EXPECT_FLOAT_EQ(key(looping, 3).out_tangents[0], -5.0f);
    // Before the first key: previous key 2 at 200 - 300; the next key's time
    // is shifted by the key range as well, as the wrap rule says, so the
    // scales are 0.4 (in) and 1.6 (out) of -5.
    EXPECT_FLOAT_EQ(key(looping, 0).in_tangents[0], -2.0f);
    EXPECT_FLOAT_EQ(key(looping, 0).out_tangents[0], -8.0f);
}

TEST(Tangents, NonSmoothKeysNextToSmoothOnes) {
    Controller controller(nullptr, kControllerFloat);
    // A segment with one smooth end is evaluated as Hermite, so the linear keys at both ends need
    // tangents on the sides that face the smooth key.
    fill(controller, {{0, 0, L}, {100, 10, S}, {200, 0, L}});
    // The smooth key between two linear ones: kb with scales 1 -> (-10 + 10) / 2 = 0.
    EXPECT_FLOAT_EQ(key(controller, 1).in_tangents[0], 0.0f);
    EXPECT_FLOAT_EQ(key(controller, 0).out_tangents[0], 15.0f);   // (1/2)(3 * 10 - 0)
    EXPECT_FLOAT_EQ(key(controller, 2).in_tangents[0], -15.0f);   // (1/2)(3 * -10 - 0)
    // The end tangents are built from the middle key's tangents. Those are 0 both before the first
    // update and after it, so the second pass works from the same numbers.
    controller.update_tangents();
    EXPECT_FLOAT_EQ(key(controller, 0).out_tangents[0], 15.0f) << "updating again changes nothing";
}

TEST(FileController, PicksTheKeyInForceAndItsLocalTime) {
    // The keys store plain pointers to these handles. Declared before the controller, they are
    // destroyed after it.
    FileHandle first, second;
    Controller controller(nullptr, kControllerFile);
    auto* a = static_cast<FileKey*>(controller.add_key(0));
    a->file = &first;
    auto* b = static_cast<FileKey*>(controller.add_key(100));
    b->file = &second;
    b->time_offset = 30;
    b->time_scale = 0.5f;
    struct Case {
        int32_t tick;
        uint8_t after;
        FileHandle* file;
        int32_t local;
    };
    // Local time is (tick - key time + time_offset) * time_scale. At tick 150 key b gives (50 +
    // 30) * 0.5 = 40. Before the first key that key is still in force and the local time goes
    // negative: -10 at tick -10. With after-mode 2, tick 250 folds to 50, which is back in the
    // first file.
    const Case cases[] = {
        {50, 1, &first, 50},    {-10, 1, &first, -10}, {100, 1, &second, 15},
        {150, 1, &second, 40},  {250, 1, &second, 90}, {250, 2, &first, 50},
    };
    for (const Case& c : cases) {
        // The cases share one controller, so the mode is set again for each of them.
        controller.set_after_mode(c.after);
        FileHandle* file = nullptr;
        int32_t local = 0;
        controller.get_file(&file, &local, c.tick);
        EXPECT_EQ(file, c.file) << c.tick;
        EXPECT_EQ(local, c.local) << c.tick;
    }

    // At tick 120 key b is in force. The new key takes its file and scale, but its offset starts
    // at 0 instead of b's 30.
    auto* added = static_cast<FileKey*>(controller.add_key(120));
    EXPECT_EQ(added->file, &second) << "a new file key copies the key in force";
    EXPECT_EQ(added->time_scale, 0.5f);
    EXPECT_EQ(added->time_offset, 0);
    EXPECT_EQ(added->get_flags(), key_flags::kFile);

    Controller empty(nullptr, kControllerFile);
    // Both outputs start with values that are not the expected ones, so the test shows that a
    // controller without keys overwrites them.
    FileHandle* file = &first;
    int32_t local = 7;
    empty.get_file(&file, &local, 10);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(local, 0);
}

TEST(Parameters, FloatClampAndChangeNotifications) {
    TestEffect effect;
    auto& angle = static_cast<FloatParameter&>(*effect.transform->get_parameter(1));
    EXPECT_TRUE(angle.clamps()) << "min 0 and max 360 differ";
    angle.add_flags(parameter_flags::kAnimated);
    // 400 is clamped to 360 before it is stored. An animated parameter takes the value both as its
    // constant and as a key at tick 40, and the whole call leaves a single change entry, for
    // parameter 1 at that tick.
    angle.set(40, {400});
    EXPECT_EQ(angle.constant()[0], 360.0f);
    ASSERT_EQ(angle.get_controller()->get_key_count(), 1) << "animated: the value went into a new key";
    EXPECT_EQ(effect.changes, std::vector<std::string>{"0:1@40"});

    // A key beyond the range is clamped when evaluated.
    key(*angle.get_controller(), 0).values[0] = 720.0f;
    // Clamping also happens on reading, so a key written directly cannot push the result past the
    // maximum. The key itself keeps its 720, which comes back once the range is gone.
    EXPECT_EQ(angle.value_at(0)[0], 360.0f);

    const float same[1] = {5.0f};
    angle.set_min_max(same, same);
    EXPECT_FALSE(angle.clamps()) << "equal min and max mean no range";
    EXPECT_EQ(angle.value_at(0)[0], 720.0f);
}

TEST(Parameters, NotAnimatedOrWithoutKeysUsesTheConstant) {
    TestEffect effect;
    auto& position = static_cast<Vector2Parameter&>(*effect.transform->get_parameter(0));
    // Without kAnimated the value goes to the constant and no key is made, which is what the key
    // count below confirms.
    position.set(0, {3, 4});
    EXPECT_EQ(position.get_controller()->get_key_count(), 0);
    position.add_flags(parameter_flags::kAnimated);
    EXPECT_EQ(position.value_at(99), (Vector2Parameter::Values{3, 4})) << "animated but no keys";
    // The key's value of 1 differs from the constant 3, so a wrong choice of source would show.
    fill(*position.get_controller(), {{0, 1, L}});
    position.del_flags(parameter_flags::kAnimated);
    EXPECT_EQ(position.value_at(99), (Vector2Parameter::Values{3, 4})) << "keys but not animated";
}

TEST(Parameters, IntegerLabelsAndHeldKeys) {
    TestEffect effect;
    auto& mode = static_cast<IntParameter&>(*effect.attributes->get_parameter(1));
    EXPECT_EQ(mode.get_label_count(), 3);
    EXPECT_STREQ(mode.get_label_text(2), "Auto");
    EXPECT_EQ(mode.get_label_text(3), nullptr);
    mode.add_flags(parameter_flags::kAnimated);
    // Three labels give the range 0 to 2, so 7 becomes 2. The new key is a hold key because an
    // integer steps from key to key instead of passing through the values between, hence the same
    // 2 at tick 500.
    mode.set_value(10, 7);
    EXPECT_EQ(mode.constant(), 2) << "clamped to 0..2";
    EXPECT_EQ(mode.get_controller()->get_key(0)->get_flags(), key_flags::kHold);
    EXPECT_EQ(mode.get_value(500), 2);
}

TEST(Parameters, FileFilterAndConstantTiming) {
    FileList files;
    auto* image = new TestImportable();
    image->file_name = "a.tst";
    FileHandle* handle = files.add_importable(image, -1);
    FileHandle* folder = files.add_folder("folder", -1);

    FileParameter only_images(nullptr, 0, "Image", 8, super_class::kImageImporter);
    // A file of the wrong super class is refused by leaving the parameter as it was, here without
    // a file. An empty SuperClassId, as used below, accepts an importable of another class too.
    only_images.set_file(0, handle);
    EXPECT_EQ(only_images.get_file_handle(0), nullptr) << "a file importer is not an image";
    FileParameter any(nullptr, 0, "Any", 8, SuperClassId{});
    any.set_file(0, folder);
    EXPECT_EQ(any.get_file_handle(0), nullptr) << "a folder has no importable";
    any.set_file(0, handle);
    EXPECT_EQ(any.get_file_handle(0), handle);

    // Without keys, offset and scale belong to the constant and apply at any tick. For -13 that is
    // -3 * 1.5 = -4.5, which becomes -4; rounding down would give -5.
    any.set_time_offset(0, 10);
    any.set_time_scale(0, 1.5f);
    FileHandle* file = nullptr;
    int32_t local = 0;
    any.get_file(-13, &file, &local);
    EXPECT_EQ(local, -4) << "truncate((-13 + 10) * 1.5) towards zero";
    EXPECT_EQ(any.get_time_offset(5), 10);
}

// A gizmo chunk for the test effect's "Transform" with the given parameter
// chunk inside.
template <typename Body>
std::vector<uint8_t> transform_chunk(uint32_t parameter_id, uint32_t type, Body&& body) {
    ChunkWriter writer;
    writer.open_memory("", 0);
    writer.begin_chunk(0x3000, 1);
    // The parameter's id is part of the chunk id, so parameter 1 is stored as chunk 0x2001. The
    // type comes first inside it, because the loader compares it before reading the body.
    writer.begin_chunk(0x2000 + parameter_id, 1);
    writer.write_u32(type);
    body(writer);
    writer.end_chunk();
    writer.end_chunk();
    writer.close();
    return writer.data();
}

uint32_t load_transform(TestEffect& effect, const std::vector<uint8_t>& bytes) {
    // The helper opens the outer 0x3000 chunk itself, since the gizmo's load expects to start
    // inside it. The EXPECT forms are needed here: ASSERT cannot be used in a function that
    // returns a value.
    MemoryChunkReader reader;
    EXPECT_EQ(reader.open_memory(bytes.data(), bytes.size(), "", 0), kOk);
    EXPECT_EQ(reader.open_chunk(), kOk);
    return effect.transform->load(&reader);
}

TEST(ParameterStorage, HostileAndNewerKeysKeepStorageAndDefaults) {
    // "Angle" (one channel) with a value key claiming 4 values and a key of
    // a newer version.
    const auto bytes = transform_chunk(1, kParameterFloat, [](ChunkWriter& w) {
        w.begin_chunk(0x1000, 1);
        w.write_u32(0x80 | parameter_flags::kAnimated);
        w.write_u32(60);
        w.begin_chunk(0x1000, 1);
        // This header claims another controller type than the parameter has. Loading must keep the
        // float controller that the parameter owns.
        for (uint8_t field : {4, 6, 1, 1}) w.write_u8(field);  // a file controller's header
        w.end_chunk();
        w.begin_chunk(0x2000, 1);
        // A key starts with its version, then the number of stored values. Four are announced for
        // a one-channel parameter, so the loader has to read past the three extra floats to reach
        // the time, 5, that follows them.
        w.write_u8(2);
        w.write_u8(4);
        for (float v : {11.0f, 12.0f, 13.0f, 14.0f}) w.write_f32(v);
        w.write_i32(5);
        w.write_u8(key_flags::kLinear);
        for (int i = 0; i < 5; ++i) w.write_f32(0.0f);
        w.end_chunk();
        w.begin_chunk(0x2000, 1);
        // A key with an unknown version is still added, with default fields. Its time is therefore
        // 0, which places it at index 0, before the key at tick 5 that was stored first.
        w.write_u8(3);  // newer: not read
        w.write_u32(0xFFFFFFFF);
        w.end_chunk();
        w.begin_chunk(0x3000, 1);  // a file key in a value controller: skipped
        w.end_chunk();
        w.end_chunk();
    });
    TestEffect effect;
    ASSERT_EQ(load_transform(effect, bytes), kOk);
    auto& angle = static_cast<FloatParameter&>(*effect.transform->get_parameter(1));
    Controller& controller = *angle.get_controller();
    EXPECT_EQ(controller.get_type(), kControllerFloat) << "the parameter decides the controller type";
    // Two keys, not three: the 0x3000 chunk adds none.
    ASSERT_EQ(controller.get_key_count(), 2);
    EXPECT_EQ(key(controller, 1).values[0], 11.0f) << "extra stored values are dropped";
    EXPECT_EQ(key(controller, 1).values[1], 0.0f);
    EXPECT_EQ(key(controller, 0).get_time(), 0) << "the newer key keeps its defaults";
}

TEST(ParameterStorage, ChunksOfOtherTypesOrUnknownParametersAreSkipped) {
    TestEffect effect;
    // Parameter 0 holds a Vector2, so a chunk that says float is passed over as a whole and its 99
    // never reaches the constant.
    const auto wrong_type = transform_chunk(0, kParameterFloat, [](ChunkWriter& w) {
        w.begin_chunk(0x3000, 1);
        w.write_f32(99.0f);
        w.end_chunk();
    });
    const auto unknown = transform_chunk(42, kParameterFloat, [](ChunkWriter&) {});
    EXPECT_EQ(load_transform(effect, wrong_type), kOk);
    // A parameter id the gizmo does not know is no error either. The chunk is skipped and no
    // parameter is created for it, so the count stays at 3.
    EXPECT_EQ(load_transform(effect, unknown), kOk);
    auto& position = static_cast<Vector2Parameter&>(*effect.transform->get_parameter(0));
    EXPECT_EQ(position.constant(), (Vector2Parameter::Values{0, 0}));
    EXPECT_EQ(effect.transform->get_parameter_count(), 3);
}

TEST(ParameterStorage, TruncatedValueChunkFails) {
    TestEffect effect;
    const auto bytes = transform_chunk(0, kParameterVector2, [](ChunkWriter& w) {
        w.begin_chunk(0x4000, 1);
        w.write_f32(1.0f);  // one of seven floats
        w.end_chunk();
    });
    // Unlike a chunk that is skipped, one that is recognised but ends too early makes the whole
    // gizmo load fail.
    EXPECT_EQ(load_transform(effect, bytes), kReadError);
}

}  // namespace
}  // namespace vistrada
