// Video capture: the writer on its own, and `vistrada render --video` as a
// user runs it, both read back through FFmpeg.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/opengl_device.h"
#include "platform/video_writer.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_classes.h"
#include "tests/support/video_probe.h"
#include "effects/png_writer.h"
#include "tools/rendering/progress_bar.h"

namespace vistrada {
namespace {

using testing::DecodedVideo;
using testing::TempDir;

// H.264 at the default quality keeps flat colours within a few levels; edges
// ring a little more, so whole pictures are compared by their mean error.
constexpr int kFlatTolerance = 5;
constexpr double kMeanTolerance = 2.0;
// The container gives the sound's exact length; decoding gives whole AAC
// frames of 1024 samples, the last one padded.
constexpr double kDurationTolerance = 0.001;
constexpr int64_t kAudioTolerance = 1024;

// A failed decode is recorded but does not stop the test, so callers that index the frames check
// their number with ASSERT first.
DecodedVideo decode(const std::string& path) {
    DecodedVideo video;
    std::string error;
    EXPECT_TRUE(testing::decode_video(path, video, error)) << error;
    return video;
}

// Compares channel by channel, and the tolerance is inclusive: against 255 with tolerance 5, 250
// passes and 249 does not.
bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance = kFlatTolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > tolerance) return false;
    return true;
}

std::string show(const std::array<int, 3>& colour) {
    return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," + std::to_string(colour[2]);
}

// Pictures of different sizes, or empty ones, give 1e9 so that they fail the limits used below; a
// plain average would read past the shorter buffer or divide by zero.
double mean_error(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// ---- The writer --------------------------------------------------------------

// Frame i is one flat colour that changes from frame to frame.
std::array<int, 3> colour_of_frame(int i) { return {(i * 37) % 256, 255 - (i * 23) % 256, 64 + (i % 3) * 64}; }

// Builds packed RGB without row padding: 64x48 gives 9216 bytes, and i % 3 picks the channel.
// Frame 1 of colour_of_frame is 37, 232, 128, so those three bytes repeat through the whole
// picture.
std::vector<uint8_t> flat_frame(int width, int height, std::array<int, 3> colour) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(colour[i % 3]);
    return rgb;
}

class VideoWriterTest : public ::testing::Test {
protected:
    // Writes `frames` flat frames at `fps` with the music; true on success.
    bool write(const std::string& name, int frames, int fps, const std::vector<uint8_t>& music,
               const std::string& encoder = {}) {
        platform::VideoWriter writer;
        platform::VideoSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.fps = fps;
        settings.encoder = encoder;
        std::string error;
        // The music goes in with open, before the first frame, and an empty vector means no sound.
        // Each failing step adds its error text to the test's report here, so callers need only
        // ASSERT the result.
        if (!writer.open(dir_.file(name), settings, music, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        for (int i = 0; i < frames; ++i) {
            if (!writer.add_frame(flat_frame(64, 48, colour_of_frame(i)), error)) {
                ADD_FAILURE() << error;
                return false;
            }
        }
        if (!writer.finish(error)) ADD_FAILURE() << error;
        EXPECT_EQ(writer.frames_written(), frames);
        // Success is judged by the error text alone, so a wrong frame count is reported above but
        // still returns true.
        return error.empty();
    }
    TempDir dir_;
};

TEST_F(VideoWriterTest, FramesComeBackInOrderAtTheirTimesWithTheSoundCutToTheVideo) {
    struct Case {
        const char* encoder;
        const char* codec;  // what the file says
        double music_seconds;
        int channels;
    };
    // The music is longer than the second of video (cut to it), or shorter
    // (the sound ends early); mono and stereo; the default encoder and mpeg4.
    const Case cases[] = {
        {"", "h264", 1.5, 2},
        {"", "h264", 0.5, 1},
        {"mpeg4", "mpeg4", 1.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("encoder '") + c.encoder + "', music " + std::to_string(c.music_seconds) + " s");
        testing::ToneSpec tone;
        tone.seconds = c.music_seconds;
        tone.channels = c.channels;
        const std::string name = std::string("out_") + c.codec + std::to_string(c.channels) + ".mp4";
        // The default rows expect H.264, so they run only where libx264 heads the list of
        // available encoders.
        if (std::string(c.encoder).empty() &&
            platform::available_video_encoders().front() != std::string("libx264"))
            GTEST_SKIP() << "this FFmpeg has no libx264";
        ASSERT_TRUE(write(name, 10, 10, testing::make_mp3(tone), c.encoder));

        const DecodedVideo video = decode(dir_.file(name));
        EXPECT_EQ(video.video_codec, c.codec);
        EXPECT_EQ(video.width, 64);
        EXPECT_EQ(video.height, 48);
        EXPECT_DOUBLE_EQ(video.frame_rate, 10.0);
        ASSERT_EQ(video.frames.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_NEAR(video.frame_times[size_t(i)], i * 0.1, 1e-6) << "frame " << i;
            // One pixel at the centre shows which frame this is, as the colours differ from frame
            // to frame; the mean error then covers the rest of the picture.
            const auto got = video.at(size_t(i), 32, 24);
            EXPECT_TRUE(near(got, colour_of_frame(i)))
                << "frame " << i << ": " << show(got) << " for " << show(colour_of_frame(i));
            EXPECT_LT(mean_error(video.frames[size_t(i)], flat_frame(64, 48, colour_of_frame(i))), kMeanTolerance)
                << "frame " << i;
        }
        ASSERT_TRUE(video.has_audio);
        EXPECT_EQ(video.audio_codec, "aac");
        EXPECT_EQ(video.sample_rate, 44100);
        EXPECT_EQ(video.channels, c.channels);
        // Ten frames at 10 a second make one second of video: 1.5 s of music is cut to 1.0 s or
        // 44100 samples, while 0.5 s stays as it is with 22050.
        const double expected = std::min(c.music_seconds, 1.0);
        EXPECT_NEAR(video.audio_duration, expected, kDurationTolerance);
        EXPECT_NEAR(double(video.audio_samples), expected * 44100, double(kAudioTolerance));
        // A sine with a peak of 12000 on the 16-bit scale has an rms of 12000 / 32768 / 1.414,
        // about 0.259; silence would give 0.
        EXPECT_NEAR(video.audio_rms, 12000.0 / 32768.0 / std::sqrt(2.0), 0.03) << "the tone, not silence";
    }
}

TEST_F(VideoWriterTest, WithoutMusicThereIsNoSoundStream) {
    ASSERT_TRUE(write("silent.mkv", 3, 25, {}));
    const DecodedVideo video = decode(dir_.file("silent.mkv"));
    EXPECT_EQ(video.frames.size(), 3u);
    EXPECT_FALSE(video.has_audio);
}

TEST_F(VideoWriterTest, BadInputIsRefusedWithAClearErrorAndNoFileLeft) {
    testing::ToneSpec tone;
    const std::vector<uint8_t> mp3 = testing::make_mp3(tone);
    const std::vector<uint8_t> junk(5000, 0x5A);
    struct Case {
        std::string path;
        int width, height, fps;
        std::string encoder;
        const std::vector<uint8_t>* music;
        const char* says;
    };
    // Each row spoils one setting and keeps the others usable, so the message points at that one.
    // FFmpeg does have an encoder called aac, but for sound, so it must be refused as a video
    // encoder. The rows have separate paths, so a file left by one cannot be taken for another's.
    const Case cases[] = {
        {"/no/such/dir/out.mp4", 64, 48, 10, "", nullptr, "cannot write '/no/such/dir/out.mp4'"},
        {dir_.file("a.mp4"), 64, 48, 10, "nosuchcodec", nullptr, "no video encoder 'nosuchcodec'"},
        {dir_.file("b.mp4"), 64, 48, 10, "aac", nullptr, "no video encoder 'aac'"},
        {dir_.file("c.mp4"), 63, 48, 10, "", nullptr, "must be even"},
        {dir_.file("d.mp4"), 64, 48, 0, "", nullptr, "frames per second"},
        {dir_.file("e.notavideo"), 64, 48, 10, "", nullptr, "cannot tell a video format"},
        {dir_.file("f.mp4"), 64, 48, 10, "", &junk, "cannot use the music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        platform::VideoWriter writer;
        platform::VideoSettings settings;
        settings.width = c.width;
        settings.height = c.height;
        settings.fps = c.fps;
        settings.encoder = c.encoder;
        std::string error;
        EXPECT_FALSE(writer.open(c.path, settings, c.music ? *c.music : std::vector<uint8_t>{}, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }

    // A frame of the wrong size, and a writer given up half way.
    {
        // The block ends the writer's life without a call to finish, so the check after it sees
        // what the destructor did with the file.
        platform::VideoWriter writer;
        platform::VideoSettings settings;
        settings.width = 64;
        settings.height = 48;
        std::string error;
        ASSERT_TRUE(writer.open(dir_.file("half.mp4"), settings, mp3, error)) << error;
        EXPECT_TRUE(std::filesystem::exists(dir_.file("half.mp4")));
        EXPECT_FALSE(writer.add_frame(flat_frame(32, 48, {0, 0, 0}), error));
        EXPECT_NE(error.find("is not 64x48 RGB"), std::string::npos) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("half.mp4"))) << "a writer never finished removes its file";

    // Music cut off half way plays up to the cut, as the player would.
    const std::vector<uint8_t> cut(mp3.begin(), mp3.begin() + std::ptrdiff_t(mp3.size() / 2));
    // The video lasts one second, so a sound shorter than 0.7 s ended at the cut and not with the
    // picture, and more than 0.3 s shows that what lies before the cut was kept.
    ASSERT_TRUE(write("cut.mp4", 10, 10, cut));
    const DecodedVideo video = decode(dir_.file("cut.mp4"));
    ASSERT_TRUE(video.has_audio);
    EXPECT_GT(video.audio_duration, 0.3);
    EXPECT_LT(video.audio_duration, 0.7);
}

TEST(ProgressBar, ShowsFramesRateAndTimeLeft) {
    // With no frame done there is no rate to reckon with, so the time left stays open.
    EXPECT_EQ(tools::format_progress(0, 200, 0.0, 10), "[----------]   0/200 frames  0.0 fps  --:-- left");
    // A quarter of 10 cells is 2.5 and is rounded down to 2; 50 frames in 2 s make 25 a second,
    // and the 150 still to do take 6 s.
    EXPECT_EQ(tools::format_progress(50, 200, 2.0, 10), "[##--------]  50/200 frames  25.0 fps  0:06 left");
    EXPECT_EQ(tools::format_progress(200, 200, 8.0, 10), "[##########] 200/200 frames  25.0 fps  0:00 left");
    EXPECT_EQ(tools::format_duration(3723), "1:02:03");
}

// ---- vistrada render --video ------------------------------------------------------

testing::ToolResult run_tool(const std::string& arguments) { return testing::run_tool(VISTRADA_TOOL, arguments); }

// A grid of 5 x 4 cells on an 80 x 60 layout; cell i lights up white for
// exactly the ticks of video frame i at 10 frames per second (120 BPM,
// division 4: 2048 ticks per second, frame i from tick i x 2048 / 10), on
// a dark grey background. Two seconds: twenty frames.
constexpr int kFrames = 20;
// The background of 0.25 comes out as 0.25 x 255 = 63.75, rounded to 64.
constexpr std::array<int, 3> kLit{255, 255, 255}, kDark{64, 64, 64};

// Rounds down: frame 1 starts at tick 204 (from 204.8) and frame 19 at 3891 (from 3891.2).
int32_t tick_of_frame(int frame) { return int32_t(int64_t(frame) * 2048 / 10); }

// Saves the document for the tool to load. The cells keep their size whatever the layout, so 81 x
// 61 leaves one column and one row of bare background. A failed ASSERT in here only leaves this
// function; the calling test goes on.
void write_grid_document(const std::string& path, const std::string& music_file, int width = 80, int height = 60) {
    Document document;
    document.devices->add(new OpenGLDeviceC());
    document.music_file = music_file;
    Composition& composition = *document.composition;
    composition.set_layout_size(width, height);
    composition.set_bpm(120);
    composition.set_beat_division(4);
    composition.set_length(4096);
    composition.set_background_color({0.25f, 0.25f, 0.25f, 1});
    auto* layer = new Layer(&composition);
    layer->get_timesegment()->add_key(0);
    layer->get_timesegment()->add_key(4096);
    for (int i = 0; i < kFrames; ++i) {
        auto* cell = new testing::QuadEffect();
        // Column i % 5 and row i / 5, both in whole numbers before the conversion: cell 7 spans 32
        // to 48 across and 15 to 30 up.
        const float x = float(i % 5 * 16), y = float(i / 5 * 15);
        cell->rect = {{x, y}, {x + 16, y + 15}};
        // Each cell ends on the tick where the next one starts, so there is no gap between them:
        // cell 3 runs from 614 to 819.
        cell->get_timesegment()->add_key(tick_of_frame(i));
        cell->get_timesegment()->add_key(i + 1 < kFrames ? tick_of_frame(i + 1) : 4096);
        layer->append_effect(cell);
    }
    composition.append_layer(layer);
    ASSERT_EQ(save_document_file(path.c_str(), document), 0u);
}

// The centre of cell i in picture coordinates (top row first; layout y is up).
std::array<int, 2> cell_centre(int i) { return {i % 5 * 16 + 8, 59 - (i / 5 * 15 + 7)}; }

class CaptureTool : public ::testing::Test {
protected:
    // The tool is a separate program and gets QuadEffect from a plugin. A directory with just this
    // one plugin keeps others out of the run.
    void SetUp() override {
        std::filesystem::create_directory(plugins_);
        std::filesystem::copy_file(TEST_CLASSES_PLUGIN, plugins_ / "test_classes_plugin.so");
    }
    std::string plugins() const { return " --plugins " + plugins_.string(); }

    TempDir dir_;
    // Built from dir_, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    std::filesystem::path plugins_ = dir_.path() / "plugins";
};

TEST_F(CaptureTool, EveryFrameIsDrawnAtItsOwnTimeWithTheDocumentsMusic) {
    const std::string document = dir_.file("grid.vdoc");
    // The document stores a path under C:/demos, while the music is written beside the document;
    // the sound checked below has to come from looking up the bare file name there.
    write_grid_document(document, "C:/demos/music.mp3");
    testing::ToneSpec tone;
    tone.seconds = 1.5;
    testing::write_file(dir_.file("music.mp3"), testing::make_mp3(tone));

    const std::string video_path = dir_.file("grid.mp4");
    // 4096 ticks at 2048 a second are 2 s, so 10 frames a second give the 20 expected below.
    const auto result = run_tool("render " + document + " --video " + video_path + " --fps 10" + plugins());
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("20 frames"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("fps"), std::string::npos) << "the progress line\n" << result.out;
    EXPECT_NE(result.out.find("left"), std::string::npos) << result.out;

    const DecodedVideo video = decode(video_path);
    EXPECT_EQ(video.video_codec, "h264");
    ASSERT_EQ(video.width, 80);
    ASSERT_EQ(video.height, 60);
    ASSERT_EQ(video.frames.size(), size_t(kFrames)) << "frames up to the composition's length, no more";
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_NEAR(video.frame_times[size_t(i)], i * 0.1, 1e-6);
        // Looks at all 20 cells in each frame: a picture drawn one frame early or late would light
        // the neighbouring cell and leave its own dark.
        for (int cell = 0; cell < kFrames; ++cell) {
            const auto [x, y] = cell_centre(cell);
            const auto got = video.at(size_t(i), x, y);
            EXPECT_TRUE(near(got, cell == i ? kLit : kDark))
                << "frame " << i << ", cell " << cell << ": " << show(got);
        }
    }
    ASSERT_TRUE(video.has_audio);
    EXPECT_EQ(video.audio_codec, "aac");
    EXPECT_NEAR(video.audio_duration, 1.5, kDurationTolerance) << "the music's length";
    EXPECT_NEAR(double(video.audio_samples), 1.5 * 44100, double(kAudioTolerance));

    // The same times through `vistrada render --time`.
    for (int i : {0, 4, 5, 13, 19}) {
        const std::string png = dir_.file("frame" + std::to_string(i) + ".png");
        // i counts tenths of a second, and whole numbers keep the text exact: 13 becomes 1.3.
        const std::string seconds = std::to_string(i / 10) + "." + std::to_string(i % 10);
        const auto still = run_tool("render " + document + " --time " + seconds + " -o " + png + plugins());
        ASSERT_EQ(still.status, 0) << still.out;
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
        std::string error;
        ASSERT_TRUE(tools::read_png_rgb(png, rgb, width, height, error)) << error;
        // The still is a lossless PNG but the frame has been through H.264, hence a limit on the
        // mean; a still of another size gives 1e9 and fails.
        EXPECT_LT(mean_error(video.frames[size_t(i)], rgb), kMeanTolerance) << "frame " << i;
    }
}

TEST_F(CaptureTool, AnOddLayoutWithoutMusicGivesAnEvenSilentVideo) {
    const std::string document = dir_.file("odd.vdoc");
    // The writer refuses odd sizes, so the tool has to round the layout up by one each way. The
    // empty music name gives a silent video.
    write_grid_document(document, "", 81, 61);
    const std::string video_path = dir_.file("odd.mkv");
    const auto result =
        run_tool("render " + document + " --video " + video_path + " --fps 5 --codec mpeg4" + plugins());
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("the video is 82x62"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("the video has no sound"), std::string::npos) << result.out;
    const DecodedVideo video = decode(video_path);
    EXPECT_EQ(video.video_codec, "mpeg4");
    EXPECT_EQ(video.width, 82);
    EXPECT_EQ(video.height, 62);
    EXPECT_EQ(video.frames.size(), 10u);
    EXPECT_FALSE(video.has_audio);
}

TEST_F(CaptureTool, BadInputGivesAClearErrorAndNoVideo) {
    const std::string document = dir_.file("grid.vdoc");
    write_grid_document(document, "music.mp3");
    testing::write_file(dir_.file("junk.mp3"), std::vector<uint8_t>(3000, 0x11));
    const std::string video = " --video " + dir_.file("out.mp4");
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    // The statuses follow sysexits.h: 64 for wrong usage, 66 for an input that cannot be read and
    // 73 for an output that cannot be made; unusable music counts as the last. An odd --size is
    // refused, although an odd layout is rounded up.
    const Case cases[] = {
        {" --video /no/such/dir/out.mp4", 73, "cannot write '/no/such/dir/out.mp4'"},
        {video + " --codec nosuchcodec", 73, "no video encoder 'nosuchcodec'"},
        {video + " --music " + dir_.file("missing.mp3"), 66, "cannot read the music"},
        {video + " --music " + dir_.file("junk.mp3"), 73, "cannot use the music"},
        {video + " --size 81x60", 64, "even width and height"},
        {video + " --fps 0", 64, "--fps: Value 0 not in range 1 to 1000"},
        {video + " --crf 99", 64, "--crf: Value 99 not in range 0 to 51"},
        {video + " --tick 5", 64, "leave out --tick"},
        {" --tick 5 -o x.png --fps 10", 64, "go with --video"},
    };
    for (const Case& c : cases) {
        const auto result = run_tool("render " + document + c.arguments + plugins());
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << c.arguments << "\n" << result.out;
        EXPECT_FALSE(std::filesystem::exists(dir_.file("out.mp4"))) << c.arguments;
    }
}

}  // namespace
}  // namespace vistrada
