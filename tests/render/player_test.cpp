// The player's run: device set-up, the loop clocked by the music (here the
// counter clock, driven by a fake millisecond counter), the end of the
// presentation and the teardown.
#include <gtest/gtest.h>

#include "device/opengl_device.h"
#include "player/sound_library.h"
#include "platform/gl_window.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/layer.h"
#include "player/player.h"
#include "player/time_segment.h"
#include "tests/support/capture.h"
#include "tests/support/document_fixture.h"
#include "tests/support/test_classes.h"

namespace vistrada {
namespace {

using testing::QuadEffect;

// A document of the given length with one quad effect that records the
// ticks it is drawn at.
std::vector<uint8_t> quad_document(int32_t length) {
    Document document;
    document.devices->add(new OpenGLDeviceC());
    document.composition->set_layout_size(64, 48);
    document.composition->set_length(length);
    auto* layer = new Layer(document.composition.get());
    layer->get_timesegment()->add_key(0);
    layer->get_timesegment()->add_key(1 << 30);
    auto* quad = new QuadEffect();
    quad->get_timesegment()->add_key(0);
    quad->get_timesegment()->add_key(1 << 30);
    layer->append_effect(quad);
    document.composition->append_layer(layer);
    return testing::save_to_bytes(document);
}

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() : player_(&sound_) {
        testing::register_test_classes(player_.registry());
        player_.init(nullptr, false);
    }
    // Loads the document and steps the counter clock by `step` ms per
    // reading.
    void load(const std::vector<uint8_t>& bytes, uint32_t step) {
        bytes_ = bytes;
        ASSERT_EQ(player_.load_document_memory(bytes_.data(), bytes_.size()), 0);
        if (auto* device = dynamic_cast<OpenGLDeviceC*>(
                player_.document()->devices->find_by_super_class(super_class::kDeviceDriver)))
            device->set_headless(true);
        player_.music().set_counter([this, step] { return now_ += step; });
    }

    SoundLibrary sound_;  // unbound: no sound device, the counter clock plays
    Player player_;
    std::vector<uint8_t> bytes_;
    uint32_t now_ = 1000;
    testing::MessageBoxCapture boxes_;
};

TEST_F(PlayerTest, PlaysToTheEndOfTheComposition) {
    load(quad_document(4096), 100);  // 2 s at 2048 ticks per second
    ASSERT_EQ(player_.run(), 0);
    EXPECT_GT(player_.frames_drawn(), 10);
    EXPECT_LT(player_.last_frame_tick(), 4096) << "the last frame is below the length";
    EXPECT_GE(player_.last_frame_tick(), 4096 - 2 * 205);
    EXPECT_FALSE(player_.has_document()) << "a run releases its document";
    EXPECT_EQ(player_.run(), -1) << "one load plays once";
}

TEST_F(PlayerTest, ALengthOfZeroEndsAtTheFirstFrame) {
    load(quad_document(0), 100);
    ASSERT_EQ(player_.run(), 0);
    EXPECT_EQ(player_.frames_drawn(), 0);
}

TEST_F(PlayerTest, FrameTicksComeFromTheClock) {
    load(quad_document(20480), 250);  // 0.25 s per reading = 512 ticks
    // The clock starts at the first reading; the fourth frame's reading posts
    // the device's quit message, which ends the loop after that frame.
    player_.music().set_counter([this] {
        if (now_ >= 2000) platform::post_quit_message(0);
        return now_ += 250;
    });
    ASSERT_EQ(player_.run(), 0);
    EXPECT_EQ(player_.frames_drawn(), 4);
    EXPECT_EQ(player_.last_frame_tick(), 2048) << "1000 ms at 2048 ticks per second";
}

TEST_F(PlayerTest, RefusesToRunWithoutDocumentOrDevice) {
    EXPECT_EQ(player_.run(), -1);
    EXPECT_EQ(player_.load_document_memory(nullptr, 10), 3);
    EXPECT_EQ(player_.load_document_memory(bytes_.data(), 0), 3);
    EXPECT_FALSE(player_.has_document());

    load(quad_document(4096), 100);
    player_.document()->devices->remove(class_ids::kOpenGLDevice);
    EXPECT_EQ(player_.run(), -1);
}

}  // namespace
}  // namespace vistrada
