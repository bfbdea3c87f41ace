// The composition model: time segments, layers, markers and file lists.
#include <gtest/gtest.h>

#include "player/composition.h"
#include "player/file_list.h"
#include "player/layer.h"
#include "player/time_context.h"
#include "player/time_segment.h"
#include "tests/support/test_classes.h"

namespace vistrada {
namespace {

using testing::TestEffect;
using testing::TestImportable;

// Exercises the composition model from its smallest part upwards: key times in a segment, effects
// in a layer, layers and markers in a composition, tick conversion, and lookup in the file list.
// The tests build small objects in memory and read them back, so no document file is involved. A
// segment stores key times relative to its offset while add_key takes absolute times, which is why
// this helper sets the offset first and adds it to each key: offset 1000 and key 500 become
// add_key(1500).
void fill_segment(TimeSegment& segment, int32_t offset, std::initializer_list<int32_t> keys) {
    segment.set_offset(offset);
    for (int32_t key : keys) segment.add_key(key + offset);
}

TEST(TimeSegment, IsActiveBetweenEvenAndOddKeys) {
    struct Case {
        const char* what;
        int32_t offset;
        // The arrays behind these lists live as long as the cases array because they are
        // initialised in place. A Case copied out of it would not keep them alive, so the loop
        // takes references.
        std::initializer_list<int32_t> keys;
        int32_t time;
        bool active;
    };
    // Keys pair up as half-open spans: {0, 100, 200, 300} is active from 0 to 99 and from 200 to
    // 299. A last key without a partner opens no span, so 300 is inactive for {0, 100, 200}.
    const Case cases[] = {
        {"no keys", 0, {}, 0, false},
        {"first key inclusive", 0, {0, 100}, 0, true},
        {"inside", 0, {0, 100}, 99, true},
        {"second key exclusive", 0, {0, 100}, 100, false},
        {"before", 0, {0, 100}, -1, false},
        {"odd last key ignored", 0, {0, 100, 200}, 300, false},
        {"second pair", 0, {0, 100, 200, 300}, 250, true},
        {"between pairs", 0, {0, 100, 200, 300}, 150, false},
        {"offset moves the keys", 1000, {0, 500}, 1499, true},
        {"offset end", 1000, {0, 500}, 1500, false},
        {"offset start", 1000, {0, 500}, 999, false},
    };
    for (const Case& c : cases) {
        TimeSegment segment;
        fill_segment(segment, c.offset, c.keys);
        EXPECT_EQ(segment.is_active(c.time), c.active) << c.what;
    }
}

TEST(TimeSegment, KeepsKeysSortedRelativeToTheOffset) {
    TimeSegment segment;
    segment.set_offset(100);
    segment.add_key(400);
    segment.add_key(200);
    ASSERT_EQ(segment.get_key_count(), 2);
    EXPECT_EQ(segment.get_key(0)->get_time(), 100) << "stored relative to the offset";
    EXPECT_EQ(segment.get_key_time(0), 200);
    EXPECT_EQ(segment.find_key(400), segment.get_key(1));
    EXPECT_EQ(segment.find_key(300), nullptr);

    // The key at 200 moves to 500 and so passes the one at 400; an index held across set_key_time
    // may then mean another key.
    segment.set_key_time(0, 500);
    EXPECT_EQ(segment.get_key_time(0), 400) << "moving a key re-sorts";
    EXPECT_EQ(segment.get_key_time(1), 500);
    segment.delete_key(0);
    // Only one key is left, so index 5 is out of range and the call must change nothing.
    segment.delete_key(5);
    EXPECT_EQ(segment.get_key_count(), 1);
    EXPECT_EQ(segment.get_key(1), nullptr);
}

TEST(Layer, AddEffectInsertsAtTheFront) {
    Layer layer;
    auto* first = new TestEffect();
    auto* second = new TestEffect();
    layer.add_effect(first);
    layer.add_effect(second);
    EXPECT_EQ(layer.get_effect(0), second);
    EXPECT_EQ(layer.get_effect(1), first);
    EXPECT_EQ(first->get_layer(), &layer);
    EXPECT_EQ(layer.get_flags(), 20u);
}

TEST(Composition, DefaultsAndSortedMarkers) {
    Composition composition;
    EXPECT_EQ(composition.get_bpm(), 120);
    EXPECT_EQ(composition.get_beat_division(), 4);
    EXPECT_EQ(composition.get_timing_value_2(), 4);
    EXPECT_EQ(composition.get_length(), 20480);
    EXPECT_EQ(composition.get_layout_width(), 640);
    EXPECT_EQ(composition.get_layout_height(), 480);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(composition.get_background_color(), (std::array<float, 4>{0, 0, 0, 1}));
    composition.add_marker({300, "c"});
    composition.add_marker({100, "a"});
    ASSERT_EQ(composition.get_markers().size(), 2u);
    EXPECT_EQ(composition.get_markers()[0].name, "a");
}

TEST(Composition, DuplicateCopiesLayersAndEffectsDeeply) {
    Composition composition;
    auto* layer = new Layer(&composition);
    layer->set_name("layer");
    auto* effect = new TestEffect();
    // The value and the key differ from a fresh effect, so a copy that merely created a new object
    // of the class would fail below.
    effect->value = 7;
    effect->get_timesegment()->add_key(10);
    layer->add_effect(effect);
    composition.append_layer(layer);

    PluginPtr<Composition> copy(static_cast<Composition*>(composition.duplicate()));
    ASSERT_EQ(copy->get_layer_count(), 1);
    Layer* copied_layer = copy->get_layer(0);
    EXPECT_NE(copied_layer, layer);
    EXPECT_STREQ(copied_layer->get_name(), "layer");
    auto* copied_effect = dynamic_cast<TestEffect*>(copied_layer->get_effect(0));
    ASSERT_NE(copied_effect, nullptr);
    EXPECT_NE(copied_effect, effect);
    EXPECT_EQ(copied_effect->value, 7u);
    EXPECT_EQ(copied_effect->get_timesegment()->get_key_count(), 1);
    // The copy must point to its own layer; a back pointer carried over unchanged would still lead
    // into the source.
    EXPECT_EQ(copied_effect->get_layer(), copied_layer);

    // A snapshot is independent of its source too.
    PluginPtr<DataObject> snapshot(composition.snapshot());
    EXPECT_EQ(snapshot->get_parent(), &composition);
    EXPECT_EQ(static_cast<Composition*>(snapshot.get())->get_layer_count(), 1);
}

TEST(TimeContext, ConvertsTicksAndFrames) {
    TimeContext context(120, 4, 8);
    EXPECT_DOUBLE_EQ(context.ticks_per_second(), 2048.0);
    // At 2048 ticks per second, 2048 ticks are one second, which is 30 frames at 30 frames per
    // second. The next check goes the other way.
    EXPECT_DOUBLE_EQ(context.convert_ticks_to_frames(2048, 30), 30.0);
    EXPECT_DOUBLE_EQ(context.convert_frames_to_ticks(30, 30), 2048.0);
    EXPECT_EQ(context.get_frame_tag(), 0);
}

TEST(FileList, FindsHandlesByFileNameAndImportable) {
    FileList files;
    auto* logo = new TestImportable();
    logo->file_name = "C:\\demo\\images\\Logo.PNG";
    files.add_folder("images", -1);
    FileHandle* handle = files.add_importable(logo, 0);
    EXPECT_EQ(files.find_by_filename("/home/me/logo.png"), handle) << "name and extension only, any case";
    EXPECT_EQ(files.find_by_filename("logo.jpg"), nullptr);

    // A second object with the same file name finds the first one's handle, so the match does not
    // depend on the object's address.
    TestImportable same;
    same.file_name = logo->file_name;
    EXPECT_EQ(files.find_by_importable(&same), handle);
    // The folder holds index 0 and the file index 1, which makes 2 the first index out of range.
    EXPECT_EQ(files.index_of(handle), 1);
    EXPECT_EQ(files.get_handle(2), nullptr);
    files.remove_handle(handle);
    EXPECT_EQ(files.get_handle_count(), 1);
    EXPECT_EQ(files.index_of(handle), -1);
}

}  // namespace
}  // namespace vistrada
