// The AVI module: the decoder underneath (frames at times, in any order;
// damaged files), and "VLM AVI Video" as the player and the image effects
// use it (import, storage, duration in ticks, the picture and its texture).
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <random>

#include "platform/avi_encoder.h"
#include "platform/video_decoder.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/device_driver.h"
#include "player/effect.h"
#include "player/file_list.h"
#include "player/frame.h"
#include "player/image_importable.h"
#include "player/layer.h"
#include "player/time_context.h"
#include "player/time_segment.h"
#include "tests/modules/module_fixture.h"
#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using namespace testing;
using platform::VideoDecoder;

// Frame numbers run from 0 to 11. The expected durations, tick counts and the info text below are
// written out for this value and have to change with it.
constexpr int kFrames = 12;  // at 10 per second: 1.2 s

// Compares channel by channel, so one channel that is off by more than the tolerance fails even if
// the others match. The slack is there because MPEG-4 and the scaling to other sizes do not return
// the exact colours that were encoded.
bool near(Rgb actual, Rgb8 expected, int tolerance = 12) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

// The middle pixel of an RGB picture, bottom row first.
Rgb middle_of(const std::vector<uint8_t>& rgb, int width, int height) {
    // Assumes tightly packed rows of three bytes a pixel, with no padding. For 32 by 32 the index
    // is (16 * 32 + 16) * 3 = 1584.
    const size_t i = (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// Encodes the test video once per suite, not once per test. Fixtures derived from this one form
// suites of their own, for which googletest runs the set-up again, so the tear-down resets the
// shared pointer.
class AviVideo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        video_ = new std::vector<uint8_t>(flat_colour_avi(kFrames));
        ASSERT_FALSE(video_->empty());
    }
    static void TearDownTestSuite() {
        delete video_;
        video_ = nullptr;
    }
    // Valid only between set-up and tear-down of the suite. All tests share these bytes, so a test
    // that wants to damage them works on a copy.
    static const std::vector<uint8_t>& video() { return *video_; }

private:
    static std::vector<uint8_t>* video_;
};
std::vector<uint8_t>* AviVideo::video_ = nullptr;

// ---- The decoder ------------------------------------------------------------

TEST_F(AviVideo, DecoderShowsTheFrameOfEachTimeInAnyOrder) {
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(video().data(), video().size())) << decoder.error();
    EXPECT_EQ(decoder.width(), 64);
    EXPECT_EQ(decoder.height(), 48);
    EXPECT_EQ(decoder.frame_count(), kFrames);
    EXPECT_NEAR(decoder.duration(), 1.2, 1e-9);
    EXPECT_NEAR(decoder.frames_per_second(), 10.0, 1e-9);
    EXPECT_STREQ(decoder.codec_name(), "mpeg4");
    EXPECT_EQ(decoder.current_frame(), 0) << "the first frame is ready after open";

    struct Case {
        double seconds;
        int frame;
    };
    // Frame n covers the times from n / 10 up to but not including (n + 1) / 10: 0.099 is still
    // frame 0 and 0.1 is already frame 1. Times before the start give frame 0; the end itself,
    // 1.2, and anything later give frame 11.
    for (const Case& c : {Case{-5, 0}, {0, 0}, {0.099, 0}, {0.1, 1}, {0.35, 3}, {1.15, 11}, {1.2, 11}, {99, 11}})
        EXPECT_EQ(decoder.frame_at(c.seconds), c.frame) << c.seconds;

    // Forward, backward across key frames, far jumps: each time its picture.
    std::vector<uint8_t> rgb(32 * 32 * 3);
    // Holds the first decoding of each frame. The exact comparison has force for 2, 4, 0 and 3,
    // the frames that the list below visits twice; on a first visit the picture is compared with
    // itself.
    std::vector<std::vector<uint8_t>> pictures(kFrames);
    for (int frame : {0, 1, 2, 3, 4, 5, 11, 2, 9, 8, 4, 7, 6, 10, 0, 3}) {
        // Half a frame is added to aim at the middle of the frame's interval, where rounding
        // cannot tip it into a neighbour: frame 3 is asked for at 0.35 s.
        decoder.show_time((frame + 0.5) / 10.0);
        ASSERT_EQ(decoder.current_frame(), frame);
        ASSERT_TRUE(decoder.read_rgb(rgb.data(), 32, 32));
        EXPECT_TRUE(near(middle_of(rgb, 32, 32), colour_of(frame))) << frame << ": " << middle_of(rgb, 32, 32);
        if (pictures[size_t(frame)].empty()) pictures[size_t(frame)] = rgb;
        EXPECT_EQ(rgb, pictures[size_t(frame)]) << "frame " << frame << " decodes the same whatever came before";
    }
    // The result tells whether the picture changed. This relies on the list above ending with
    // frame 3.
    EXPECT_FALSE(decoder.show_time(0.35)) << "already showing frame 3";
}

// One decoder goes through all these files, so each open also has to cope with what the previous
// one left behind, failed or not.
TEST_F(AviVideo, DamagedFilesFailCleanlyOrShowWhatIsLeft) {
    VideoDecoder decoder;
    const std::vector<uint8_t>& good = video();
    EXPECT_FALSE(decoder.open(nullptr, 0));
    // The fixed seed makes the damage the same in each run. The garbage draws from this generator
    // first, so changing its size also changes the damaged files further down.
    std::mt19937 random(7);
    std::vector<uint8_t> garbage(4096);
    for (auto& byte : garbage) byte = uint8_t(random());
    EXPECT_FALSE(decoder.open(garbage.data(), garbage.size()));
    EXPECT_FALSE(decoder.error().empty());
    // Twelve bytes are the RIFF tag, the size and the form type. A file that is recognised by its
    // signature must still fail when no streams follow.
    std::copy(good.begin(), good.begin() + 12, garbage.begin());  // a RIFF AVI header over garbage
    EXPECT_FALSE(decoder.open(garbage.data(), garbage.size()));

    // Cut anywhere: no crash; what opens shows its frames. A cut in the
    // index at the end keeps every frame; the header alone is no video.
    std::vector<uint8_t> rgb(16 * 16 * 3);
    // Tries about a hundred cuts spread over the file, starting with an empty one. The lower bound
    // of 1 keeps the loop moving if the file is ever shorter than 97 bytes.
    for (size_t cut = 0; cut < good.size(); cut += std::max<size_t>(1, good.size() / 97)) {
        const std::vector<uint8_t> part(good.begin(), good.begin() + long(cut));
        if (!decoder.open(part.data(), part.size())) continue;
        EXPECT_GE(decoder.frame_count(), 1);
        // Asks for all twelve times even if fewer frames survived the cut, so times past the
        // remaining end are covered too. Afterwards some picture must be there to read.
        for (int frame = 0; frame < kFrames; ++frame) decoder.show_time((frame + 0.5) / 10.0);
        EXPECT_TRUE(decoder.read_rgb(rgb.data(), 16, 16));
    }
    EXPECT_FALSE(decoder.open(good.data(), 200)) << "the header alone";
    ASSERT_TRUE(decoder.open(good.data(), good.size() - 40)) << decoder.error();
    EXPECT_EQ(decoder.frame_count(), kFrames);

    // Damaged bytes anywhere: no crash, no hang.
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> damaged = good;
        // A position may be hit twice or get the value it already had, so up to eight bytes
        // change. Hence nothing is expected of the outcome, only that the calls return.
        for (int k = 0; k < 8; ++k) damaged[random() % damaged.size()] = uint8_t(random());
        if (!decoder.open(damaged.data(), damaged.size())) continue;
        // Jumps forward and back so that the decoder has to seek within the damaged data instead
        // of just reading on.
        for (int frame : {5, 11, 0, 7}) decoder.show_time(frame / 10.0);
        decoder.read_rgb(rgb.data(), 16, 16);
    }
}

// An empty result means failure, with the reason in the error string. The width of 63 is odd, and
// the message has to say that it must be even.
TEST(AviEncoder, RefusesSizesItCannotEncode) {
    platform::AviEncoderSettings settings;
    settings.width = 63;
    std::string error;
    EXPECT_TRUE(platform::encode_avi(settings, [](int, uint8_t*) {}, error).empty());
    EXPECT_NE(error.find("even"), std::string::npos) << error;
}

// ---- The importable -----------------------------------------------------------

class AviImport : public AviVideo {
protected:
    // Each test gets a fresh copy of the video on disk, so a test may overwrite the file without
    // disturbing the others.
    AviImport() {
        load_modules(registry_);
        write_file(file_, video());
    }
    // The cast gives null if the registered class is no image importable; the first import test
    // checks for that.
    PluginPtr<ImageImportable> make() {
        return PluginPtr<ImageImportable>(dynamic_cast<ImageImportable*>(registry_.create(kAviId)));
    }
    // Reads the picture at its power-of-two size, 64 by 64 here, not at the video's 64 by 48.
    // Needs a loaded video, as the data is null after a failed import.
    Rgb middle(ImageImportable& image) {
        return middle_of(std::vector<uint8_t>(image.get_data(), image.get_data() + image.get_width() *
                                                                                      image.get_height() * 3),
                         image.get_width(), image.get_height());
    }

    ClassRegistry registry_;
    TempDir dir_;
    // Must stay declared after dir_, because members are initialised in that order and the path is
    // made from the directory.
    std::string file_ = dir_.file("colours.avi");
};

TEST_F(AviImport, ImportsAFileAndShowsTheFrameAtTheFilesTime) {
    auto image = make();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->load_image(file_.c_str(), 0));
    EXPECT_STREQ(image->get_filename(), file_.c_str());
    EXPECT_EQ(image->get_data_width(), 64.0f);
    EXPECT_EQ(image->get_data_height(), 48.0f);
    EXPECT_EQ(image->get_width(), 64);
    EXPECT_EQ(image->get_height(), 64) << "the next power of two";
    EXPECT_EQ(image->get_pitch(), 64);
    EXPECT_EQ(image->get_bpp(), 24);
    const std::string info = image->get_info();
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test. What stands between this part and the size at the end is left open.
    EXPECT_EQ(info.rfind("mpeg4 64x48 | 12 frames, 10.00 fps, 1.20s | ", 0), 0u) << info;
    EXPECT_EQ(info.substr(info.size() - 7), "| 64x64") << info;
    EXPECT_TRUE(near(middle(*image), colour_of(0))) << "frame 0 before any time";

    // 120 BPM in quarters: 2048 ticks per second, one frame per 204.8 ticks.
    TimeContext time(120, 4, 8);
    // 1.2 * 2048 = 2457.6, rounded to the nearest tick. No time context has been passed in yet, so
    // this is also the rate assumed before the first evaluation.
    EXPECT_EQ(image->get_duration(), 2458) << "1.2 s";
    // The ticks give frames 4, 1, 11, 11, 0 and 3. 205 lies just past the first boundary and 2457
    // just before the end; 100000 and -50 are clamped.
    for (int32_t tick : {1000, 205, 2457, 100000, -50, 700}) {
        image->eval_state(tick, nullptr, &time);
        const int frame = std::clamp(int(tick / 204.8), 0, kFrames - 1);
        EXPECT_TRUE(near(middle(*image), colour_of(frame))) << tick << ": " << middle(*image);
    }
    TimeContext faster(140, 4, 8);  // 2389.33 ticks per second
    // Evaluating passes in the new tempo, and the duration in ticks follows it: 1.2 * 2389.33 =
    // 2867.2, so 2867. The end label is in seconds and stays the same.
    image->eval_state(0, nullptr, &faster);
    EXPECT_EQ(image->get_duration(), 2867);
    EXPECT_FLOAT_EQ(image->get_end_label(), 1.2f);
}

TEST_F(AviImport, RefusesWhatIsNoVideo) {
    auto image = make();
    DebugCapture debug;
    EXPECT_FALSE(image->load_image(dir_.file("missing.avi").c_str(), 0));
    std::vector<uint8_t> cut(video().begin(), video().begin() + 300);
    write_file(file_, cut);
    EXPECT_FALSE(image->load_image(file_.c_str(), 0));
    EXPECT_STREQ(image->get_info(), "error loading file");
    EXPECT_EQ(image->get_data(), nullptr);
    EXPECT_EQ(image->get_bpp(), 0);
    EXPECT_EQ(image->get_duration(), -1);
    // Both the devices and the time context are null here, on top of there being no video.
    image->eval_state(1000, nullptr, nullptr);  // harmless
    EXPECT_NE(debug.text().find("colours.avi"), std::string::npos) << debug.text();
}

// ---- Storage ---------------------------------------------------------------------

std::vector<uint8_t> save_importable(ImageImportable& image) {
    // Wraps the importable in one outer chunk behind the document's magic, the layout that
    // load_importable opens again. The offsets in the damage test below count on it.
    ChunkWriter writer;
    writer.open_memory(kDocumentMagic, kDocumentMagicLength);
    writer.begin_chunk(0x1000, 1);
    image.save(&writer);
    writer.end_chunk();
    return writer.data();
}

uint32_t load_importable(ImageImportable& image, const std::vector<uint8_t>& bytes) {
    MemoryChunkReader reader;
    // The codes 99 and 98 come from this helper, for a bad magic and a missing outer chunk, so
    // that a failed expectation shows the importable's own load was not reached.
    if (reader.open_memory(bytes.data(), bytes.size(), kDocumentMagic, kDocumentMagicLength) != 0) return 99;
    if (reader.open_chunk() != 0) return 98;
    return image.load(&reader);
}

TEST_F(AviImport, KeepsTheFileInTheDocument) {
    auto image = make();
    ASSERT_TRUE(image->load_image(file_.c_str(), 0));
    const std::vector<uint8_t> saved = save_importable(*image);
    EXPECT_NE(std::search(saved.begin(), saved.end(), video().begin(), video().end()), saved.end())
        << "the file's bytes as they are";

    auto loaded = make();
    ASSERT_EQ(load_importable(*loaded, saved), 0u);
    EXPECT_STREQ(loaded->get_filename(), file_.c_str());
    EXPECT_STREQ(loaded->get_info(), image->get_info());
    // Saving again must give identical bytes, so nothing may be lost or added by the load.
    EXPECT_EQ(save_importable(*loaded), saved);

    // A copy is a video of its own.
    PluginPtr<DataObject> copy(loaded->duplicate());
    // A cast to a reference throws if the copy is of another type, which fails the test.
    // Evaluating the copy at tick 1000 moves it to frame 4, while the source must stay on frame 0.
    auto& copied = dynamic_cast<ImageImportable&>(*copy);
    TimeContext time(120, 4, 8);
    copied.eval_state(1000, nullptr, &time);
    EXPECT_TRUE(near(middle(copied), colour_of(4)));
    EXPECT_TRUE(near(middle(*loaded), colour_of(0)));

    // A failed import is stored as one and loads as one.
    auto failed = make();
    EXPECT_FALSE(failed->load_image(dir_.file("missing.avi").c_str(), 0));
    const std::vector<uint8_t> failed_bytes = save_importable(*failed);
    auto reloaded = make();
    // The load itself succeeds, since the document is intact and merely records a failed import.
    // Stored video bytes that turn out damaged are reported as an error instead, as the next test
    // shows.
    EXPECT_EQ(load_importable(*reloaded, failed_bytes), 0u);
    EXPECT_STREQ(reloaded->get_info(), "error loading file");
    EXPECT_EQ(save_importable(*reloaded), failed_bytes);
}

TEST_F(AviImport, DamagedStoredFilesFailTheLoadCleanly) {
    auto image = make();
    ASSERT_TRUE(image->load_image(file_.c_str(), 0));
    const std::vector<uint8_t> saved = save_importable(*image);
    // Offsets: magic 14, chunk header 12, name chunk, loaded chunk, data
    // chunk header 12, size 4, then the file.
    const size_t name_chunk = 12 + 2 + file_.size();
    // The 13 is the loaded chunk: a header of 12 and a flag of one byte. For a path of 20
    // characters the name chunk takes 34 bytes and the size field is at 14 + 12 + 34 + 13 + 12 =
    // 85.
    const size_t size_field = 14 + 12 + name_chunk + 13 + 12;
    DebugCapture quiet;

    std::vector<uint8_t> garbage = saved;  // the video's bytes overwritten
    // Starts behind the four size bytes, so the chunk structure stays intact and only the decoder
    // can find the fault.
    for (size_t i = size_field + 4; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7);
    auto loaded = make();
    EXPECT_EQ(load_importable(*loaded, garbage), chunk_status::kWrongFormat);
    EXPECT_STREQ(loaded->get_info(), "error loading file");

    std::vector<uint8_t> forged = saved;  // a size beyond the chunk
    // Sets the top byte of the little-endian size, which makes it at least 0x7f000000, about two
    // thousand million bytes. That must be reported as a read error, not as a wrong format.
    forged[size_field + 3] = 0x7f;
    EXPECT_EQ(load_importable(*loaded, forged), chunk_status::kReadError);

    std::vector<uint8_t> loaded_without_data = save_importable(*image);
    loaded_without_data.resize(size_field - 12);  // no data chunk, loaded flag 1
    // The outer chunk's size counts its own 12-byte header but not the 14 bytes of magic. It has
    // to be corrected after the cut, or the load would meet a truncated chunk instead of an absent
    // one. With a path of 20 characters it becomes 12 + 34 + 13 = 59.
    const uint32_t outer = uint32_t(loaded_without_data.size() - 14);
    // The size is the last four bytes of the 12-byte header, at offset 8, lowest byte first.
    for (int k = 0; k < 4; ++k) loaded_without_data[14 + 8 + size_t(k)] = uint8_t(outer >> (8 * k));
    EXPECT_EQ(load_importable(*loaded, loaded_without_data), chunk_status::kWrongFormat);
}

// ---- The texture ---------------------------------------------------------------

// Draws an image importable over its rectangle as the image effects do:
// evaluate at the file's time, bind, one textured quad.
class ImageQuad : public Effect {
public:
    PluginObject* create() override { return new ImageQuad(); }
    DataObject* create_child(DataObject*) override { return new ImageQuad(); }
    uint32_t save(ChunkWriter*) override { return 0; }
    uint32_t load(ChunkReader*) override { return 0; }
    ClassId get_class_id() override { return {0x7E57AA00, 1}; }
    const char* get_class_name() override { return "Image Quad"; }
    // The evaluation must come before the bind, since it chooses the video frame that the texture
    // is to show. The projection spans the same rectangle as the viewport, so the vertices can use
    // the rectangle's own coordinates.
    void do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) override {
        image->eval_state(time, devices, time_context);
        DeviceDriver* device = first_device_driver(devices);
        auto* viewport = static_cast<Viewport*>(device->query_interface(super_class::kViewport));
        viewport->set_ortho(rect, rect.min.x, rect.max.x, rect.max.y, rect.min.y, -1, 1);
        image->bind_texture(device, texture_flags::kLinear | texture_flags::kClamp);
        // White leaves the texture's colours unchanged when GL multiplies the two.
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(rect.min.x, rect.min.y);
        glTexCoord2f(1, 0);
        glVertex2f(rect.max.x, rect.min.y);
        glTexCoord2f(1, 1);
        glVertex2f(rect.max.x, rect.max.y);
        glTexCoord2f(0, 1);
        glVertex2f(rect.min.x, rect.max.y);
        glEnd();
        // Switches texturing off again so that whatever is drawn next is not textured by accident.
        glDisable(GL_TEXTURE_2D);
    }
    // Borrowed, not owned, and needed before the first do_frame, which uses it unchecked. Objects
    // from create start without one.
    ImageImportable* image = nullptr;
    Box2 rect;
};

class AviFrames : public ModuleFrameTest {
protected:
    // Builds the scene before any video is loaded; each test loads its file into the same
    // importable and then renders.
    AviFrames() {
        video_ = flat_colour_avi(kFrames);
        write_file(file_, video_);
        image_ = dynamic_cast<ImageImportable*>(registry_.create(kAviId));
        EXPECT_NE(image_, nullptr);
        document_.file_list->add_importable(image_, -1);
        quad_ = new ImageQuad();
        quad_->image = image_;
        quad_->rect = {{40, 30}, {120, 90}};
        quad_->get_timesegment()->add_key(0);
        // The two keys span from tick 0 to about a thousand million, so the effect is active at
        // each tick the tests render.
        quad_->get_timesegment()->add_key(1 << 30);
        add_layer(*document_.composition).append_effect(quad_);
    }
    std::vector<uint8_t> video_;
    TempDir dir_;
    std::string file_ = dir_.file("colours.avi");
    ImageImportable* image_ = nullptr;
    ImageQuad* quad_ = nullptr;
};

TEST_F(AviFrames, TheTextureFollowsTheFrameOfTheTime) {
    ASSERT_TRUE(image_->load_image(file_.c_str(), 0));
    // The ticks stand for frames 0, 4, 5, 1 and 11, so the texture has to be refreshed going back
    // as well as forward.
    for (int32_t tick : {0, 1000, 1100, 300, 2400}) {
        const Frame frame = render(tick);
        const int shown = std::min(int(tick / 204.8), kFrames - 1);
        EXPECT_TRUE(near(frame.at(80, 60), colour_of(shown))) << tick << ": " << frame.at(80, 60);
        // One pixel inside the corner at (40, 30). The colour there shows that the picture fills
        // the quad, with no border from the enlargement to a power of two.
        EXPECT_TRUE(near(frame.at(41, 31), colour_of(shown))) << "the whole picture: " << tick;
        EXPECT_EQ(frame.at(20, 60), kBlack) << "only inside";
    }
    // Starts as true so that the false expected below must have been written by the call.
    bool created = true;
    const uint32_t texture = image_->get_texture(nullptr, &created);
    EXPECT_NE(texture, 0u);
    EXPECT_FALSE(created) << "made by initialize, before the first frame";
    // After a release the next request has to make a new texture and say so.
    image_->release_texture();
    EXPECT_NE(image_->get_texture(nullptr, &created), 0u);
    EXPECT_TRUE(created);
}

TEST_F(AviFrames, PlaysAMovingPicture) {
    write_file(file_, sweeping_bar_avi(320, 240, 25, 100));
    ASSERT_TRUE(image_->load_image(file_.c_str(), 0));
    EXPECT_EQ(image_->get_width(), 512);
    EXPECT_EQ(image_->get_height(), 256);
    // The effect reads its rectangle at each frame, so it can still be changed here. Row 60,
    // sampled below, runs through the middle of it.
    quad_->rect = {{0, 0}, {160, 120}};
    // The bar (its brightest column) sweeps from left to right.
    int previous = -1;
    // The ticks must rise and stay within the video, 7000 being about 3.4 s, because the bar
    // stands still once the last frame is reached.
    for (int32_t tick : {1000, 2000, 3000, 4000, 5000, 6000, 7000}) {
        const Frame frame = render(tick);
        int brightest = 0, best = -1;
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = frame.at(x, 60);
            // The strict comparison keeps the leftmost of equally bright columns, and starting
            // from -1 lets even a black column count.
            if (c.r + c.g + c.b > best) best = c.r + c.g + c.b, brightest = x;
        }
        // Out of at most 765 for pure white. It makes sure that the bar itself was found and not
        // some faint noise, which would make the comparison of positions meaningless.
        EXPECT_GT(best, 650) << tick;
        EXPECT_GT(brightest, previous) << tick;
        previous = brightest;
    }
}

TEST_F(AviFrames, AVideoThatDoesNotLoadBindsNothing) {
    // Replaces the good video from the constructor with three bytes, too few even for a RIFF
    // header.
    write_file(file_, {1, 2, 3});
    EXPECT_FALSE(image_->load_image(file_.c_str(), 0));
    const Frame frame = render(0);
    bool created = true;
    EXPECT_EQ(image_->get_texture(nullptr, &created), 0u);
    EXPECT_FALSE(created);
    (void)frame;  // drawn untextured; nothing to check but that it was drawn
}

}  // namespace
}  // namespace vistrada
