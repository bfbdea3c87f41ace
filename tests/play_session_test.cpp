// `vistrada play` as a demo maker uses it: keys injected into the window
// system's queue, the wall clock and the music handed in, a real window
// drawn off-screen and read back. Pausing holds the frame, seeks land on the
// tempo's beats and bars with the music beside them, and an edited
// description or document reloads at the same time, or, broken, leaves the
// last good one playing and says why.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "device/opengl_device.h"
#include "platform/file_watcher.h"
#include "platform/gl_window.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "player/sound_library.h"
#include "tests/render/pixels.h"
#include "tests/support/temp_dir.h"
#include "tools/authoring/description_file.h"
#include "tools/play/play_clock.h"
#include "tools/play/play_session.h"
#include "tools/play/start_time.h"
#include "tools/cli/tool_registry.h"

namespace vistrada {
namespace {

using testing::Rgb;
using testing::TempDir;
using tools::PlaySession;
using tools::PlaySettings;
namespace keys = platform::keys;

constexpr int32_t kBeat = 1024;  // ticks, at beat division 4
constexpr int32_t kBar = 4 * kBeat;
// 65536 ticks, the same number as the length and the segment keys written out in description()
// below; they must change together.
constexpr int32_t kLength = 16 * kBar;

// ---- A music stream that only keeps its position ---------------------------

FSOUND_STREAM* const kStream = reinterpret_cast<FSOUND_STREAM*>(0x5000);

// The state lives outside the library because the table holds plain function pointers, and a
// lambda can become one only if it captures nothing.
struct FakeMusic {
    int position_ms = 0;
    bool playing = false;
};
FakeMusic fake_music;

// Any file name opens the same stream. The position changes only when SetTime is called or a test
// assigns it, so the tests decide how far the music has played.
SoundLibrary fake_sound() {
    SoundLibrary library;
    SoundLibrary::Table& t = library.table();
    t.FSOUND_Init = [](int, int, unsigned) -> signed char { return 1; };
    t.FSOUND_Close = [] {};
    t.FSOUND_Stream_Open = [](const char*, unsigned, int, int) { return kStream; };
    t.FSOUND_Stream_Close = [](FSOUND_STREAM*) -> signed char { return 1; };
    t.FSOUND_Stream_Play = [](int, FSOUND_STREAM*) {
        fake_music.playing = true;
        return 0;
    };
    t.FSOUND_Stream_Stop = [](FSOUND_STREAM*) -> signed char {
        fake_music.playing = false;
        return 1;
    };
    t.FSOUND_Stream_SetTime = [](FSOUND_STREAM*, int ms) -> signed char {
        fake_music.position_ms = ms;
        return 1;
    };
    t.FSOUND_Stream_GetTime = [](FSOUND_STREAM*) { return fake_music.position_ms; };
    t.FSOUND_SetPan = [](int, int) -> signed char { return 1; };
    return library;
}

// A key pressed in the window `window_id` (0: no window has the focus).
void inject_key(int key, uint32_t window_id = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window_id;
    event.key.keysym.sym = key;
    // SDL copies the event into its queue, so the local variable may go. The key takes effect at
    // the session's next step.
    SDL_PushEvent(&event);
}

// A 64 x 48 composition, 16 bars long, whose one layer "Backdrop" fills the
// window with the colour of a "VLM Simple Image".
nlohmann::json description(const std::array<float, 4>& colour, int bpm = 120) {
    // A fixed document is patched with the two values the tests vary, the fill colour and the
    // tempo. The image sits at the centre of the 64 x 48 window, scaled to cover it.
    return nlohmann::json::parse(R"({
      "device": {"class": "OpenGL Device Driver"},
      "composition": {"name": "Loop", "width": 64, "height": 48, "length": 65536, "beat_division": 4,
        "layers": [{"name": "Backdrop", "segment": {"keys": [0, 65536]},
          "effects": [{"class": "VLM Simple Image", "segment": {"keys": [0, 65536]},
            "gizmos": [{"parameters": [{"name": "Position", "value": [32, 24]},
                                       {"name": "Scale", "value": [3, 3]}]},
                       {"parameters": [{"name": "Fill Color", "value": [1, 0, 0, 1]}]}]}]}]}})")
        .patch(nlohmann::json::parse(
            R"([{"op": "replace", "path": "/composition/layers/0/effects/0/gizmos/1/parameters/0/value", "value": )" +
            nlohmann::json(colour).dump() + R"(}, {"op": "add", "path": "/composition/bpm", "value": )" +
            std::to_string(bpm) + "}]"));
}

constexpr std::array<float, 4> kRedFill{1, 0, 0, 1}, kGreenFill{0, 1, 0, 1};

// Writes a file as an editor's atomic save does: a new file renamed over it.
void save_atomically(const std::filesystem::path& path, const std::string& text) {
    // The temporary file lies in the same directory, so the rename stays on one file system and
    // can replace the target in a single step.
    const auto temporary = path.string() + ".new";
    // The unnamed stream is closed at the end of this statement, so the text is complete on disk
    // before the rename.
    std::ofstream(temporary, std::ios::binary) << text;
    std::filesystem::rename(temporary, path);
}

// Time stands still unless a test moves it. wall_ms_ is the wall clock handed to the session and
// drives the file watcher; counter_ms_ drives playback when there is no music file. Each step() is
// one turn of the play loop: it takes the queued keys, draws a frame and returns false when the
// session is over.
class PlaySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::start_video());
        // The SDL queue is shared by the whole process, so keys left over from an earlier test
        // would otherwise reach this one.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        tools::setup_registry(registry_);
        fake_music = FakeMusic{};
        write_description(kRedFill);
        // The fake library does not read the file, so a few bytes are enough for one that exists.
        std::ofstream(dir_.file("music.mp3"), std::ios::binary) << "ID3";
    }

    void write_description(const std::array<float, 4>& colour, int bpm = 120) {
        save_atomically(description_path(), description(colour, bpm).dump(2));
    }
    std::filesystem::path description_path() const { return dir_.path() / "loop.json"; }

    PlaySettings settings(bool watch = false, bool with_music = false) const {
        PlaySettings settings;
        settings.path = description_path().string();
        settings.watch = watch;
        if (with_music) settings.music_path = dir_.file("music.mp3");
        return settings;
    }

    void open(const PlaySettings& settings) {
        // The new session is built before the old one is destroyed, so both exist for a moment
        // when a test opens twice. The clock is read through this, so a later change of wall_ms_
        // is seen at once.
        session_ = std::make_unique<PlaySession>(registry_, sound_, settings, [this] { return wall_ms_; });
        // The counter has to be in place before open() starts playback; otherwise the start would
        // be measured on a different clock from the steps that follow.
        session_->music().set_counter([this] { return counter_ms_; });
        ASSERT_EQ(session_->open(), 0);
        // The device exists only after open(), so it can be switched to off-screen drawing no
        // earlier than here.
        if (auto* device = dynamic_cast<OpenGLDeviceC*>(session_->device())) device->set_headless(true);
    }

    // One turn of the loop after the key.
    void press(int key) {
        inject_key(key);
        // The same turn handles the key and draws, so last_frame_tick() already shows the effect
        // of a seek when press() returns.
        ASSERT_TRUE(session_->step());
    }

    // Lets the watcher see the files and their change settle.
    void let_changes_settle() {
        // The watcher reports a change only after it has stopped changing, so one look is not
        // enough; six leave room for noticing, settling and reloading. counter_ms_ is left alone,
        // so the playing time does not move meanwhile.
        for (int turn = 0; turn < 6; ++turn) {
            wall_ms_ += platform::FileWatcher::kPollMs;
            ASSERT_TRUE(session_->step());
        }
    }

    Rgb pixel(int x, int y) {
        // The last frame is drawn again without presenting it, so that it can still be read back.
        // y counts from the bottom: the overlay's text at the top is found near 40 of 48.
        session_->draw(session_->last_frame_tick(), /*present=*/false);
        int width = 0, height = 0;
        auto* device = dynamic_cast<OpenGLDeviceC*>(session_->device());
        testing::Frame frame;
        frame.rgb = device->read_frame(width, height);
        frame.width = width;
        frame.height = height;
        return frame.at(x, y);
    }
    Rgb centre() { return pixel(32, 24); }

    std::string window_title() {
        // The cast relies on the OpenGL device returning its GlWindow as the window handle.
        return static_cast<platform::GlWindow*>(session_->device()->get_hwnd())->title();
    }

    TempDir dir_;
    ClassRegistry registry_;
    SoundLibrary sound_ = fake_sound();
    int64_t wall_ms_ = 1000;
    uint32_t counter_ms_ = 50000;
    // Declared last and so destroyed first, while the registry, the sound library and the clock
    // values it refers to are still there.
    std::unique_ptr<PlaySession> session_;
};

// ---- Pause and seek ----------------------------------------------------------

TEST_F(PlaySessionTest, PauseHoldsTheFrameTimeWhileWallTimePasses) {
    open(settings());
    counter_ms_ += 500;
    ASSERT_TRUE(session_->step());
    EXPECT_EQ(session_->last_frame_tick(), kBeat) << "500 ms at 120 BPM";

    press(' ');
    // Both clocks move on by 5 s, or ten beats at 120 BPM. Neither may advance a paused frame, and
    // the time must not be made up for after resuming.
    counter_ms_ += 5000;
    wall_ms_ += 5000;
    ASSERT_TRUE(session_->step());
    EXPECT_EQ(session_->last_frame_tick(), kBeat) << "paused";

    press(' ');
    counter_ms_ += 500;
    ASSERT_TRUE(session_->step());
    EXPECT_EQ(session_->last_frame_tick(), 2 * kBeat) << "resumed where it stood";
}

// Every seek key, at two tempi: the frame lands on the line, and the music
// is set to the time of that line (a beat lasts 60000 / BPM ms).
TEST_F(PlaySessionTest, SeekKeysLandOnTheTemposBeatsAndBarsWithTheMusic) {
    struct Case {
        int32_t from;
        int key;
        int32_t to;
    };
    // A forward key goes to the next line after the current tick, a backward key to the nearest
    // line before it, even when the tick already lies on a line. From 1324, Right gives 2048 and
    // Left gives 1024; from 1024, Left gives 0. Nothing goes below 0.
    const Case cases[] = {
        {0, keys::kRight, kBeat},
        {kBeat, keys::kRight, 2 * kBeat},
        {kBeat + 300, keys::kRight, 2 * kBeat},
        {kBeat + 300, keys::kLeft, kBeat},
        {kBeat, keys::kLeft, 0},
        {0, keys::kLeft, 0},
        {kBar + 300, keys::kPageDown, 2 * kBar},
        {2 * kBar, keys::kPageDown, 3 * kBar},
        {kBar + 300, keys::kPageUp, kBar},
        {kBar, keys::kPageUp, 0},
        {5 * kBar + 77, keys::kHome, 0},
    };
    for (const int bpm : {120, 100}) {
        // The tempo is read when the session opens, so the description must be written first.
        write_description(kRedFill, bpm);
        open(settings(false, true));
        // Paused, so that the frame shows exactly the tick the key led to.
        press(' ');
        for (const Case& c : cases) {
            SCOPED_TRACE("at " + std::to_string(bpm) + " BPM from tick " + std::to_string(c.from) + ", key " +
                         std::to_string(c.key));
            session_->clock().seek(c.from);
            press(c.key);
            EXPECT_EQ(session_->last_frame_tick(), c.to);
            // Dividing by kBeat first loses nothing, because each target lies on a beat. Bar 3
            // starts after 8 beats: 8 * 60000 / 120 = 4000 ms, or 4800 ms at 100 BPM.
            EXPECT_EQ(fake_music.position_ms, c.to / kBeat * 60000 / bpm);
        }
    }
}

TEST_F(PlaySessionTest, PlayingTheFrameFollowsTheMusicAndPauseStopsIt) {
    open(settings(false, true));
    EXPECT_TRUE(fake_music.playing);
    fake_music.position_ms = 1250;  // the music played on
    ASSERT_TRUE(session_->step());
    // 1250 ms are 2.5 beats of 500 ms, so 2.5 * 1024 ticks. The counter has not moved, so the time
    // must have come from the music.
    EXPECT_EQ(session_->last_frame_tick(), 2560);
    press(keys::kPageDown);
    EXPECT_EQ(fake_music.position_ms, 2000) << "the music moved to bar 2";
    EXPECT_EQ(session_->last_frame_tick(), kBar);
    press(' ');
    EXPECT_FALSE(fake_music.playing);
    press(' ');
    EXPECT_TRUE(fake_music.playing);
    EXPECT_EQ(fake_music.position_ms, 2000) << "resumed from where it stood";
}

TEST_F(PlaySessionTest, StartsAtASecondOrABarAndBeat) {
    struct Case {
        const char* text;
        int32_t tick;
    };
    // A plain number is seconds: 1.5 s are three beats at 120 BPM. With a colon it is bar and
    // beat, both counted from 1, so 3:2 is two full bars and one beat in.
    for (const Case& c : {Case{"1.5", 3072}, Case{"3:2", 2 * kBar + kBeat}, Case{"1:1", 0}}) {
        SCOPED_TRACE(c.text);
        PlaySettings start = settings();
        tools::StartTime time;
        std::string error;
        ASSERT_TRUE(tools::StartTime::parse(c.text, time, error));
        start.start = time;
        open(start);
        // No clock has moved since opening, so the first frame must lie exactly on the start time.
        ASSERT_TRUE(session_->step());
        EXPECT_EQ(session_->last_frame_tick(), c.tick);
    }
    // Zero is refused for bar and beat, and so is beat 5, since a bar has four. A failed parse
    // must also fill in the error text.
    for (const char* wrong : {"", "x", "-1", "nan", "0:1", "1:0", "1:5", "2:", ":3", "1:2:3", "1.5:1"}) {
        tools::StartTime time;
        std::string error;
        EXPECT_FALSE(tools::StartTime::parse(wrong, time, error)) << wrong;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(PlaySessionTest, TheEndClosesUnlessWatchingWhichHoldsTheLastFrame) {
    open(settings());
    // 32000 ms are 64 beats, tick 65536. The length itself is already past the end; the last tick
    // that can be shown is one less.
    counter_ms_ += 32000;  // 16 bars at 120 BPM
    EXPECT_FALSE(session_->step());

    open(settings(true));
    counter_ms_ += 40000;
    ASSERT_TRUE(session_->step());
    // While watching, running past the end pauses on the last tick instead of closing, so an edit
    // can still be shown and the seek keys still work.
    EXPECT_EQ(session_->last_frame_tick(), kLength - 1);
    EXPECT_TRUE(session_->clock().paused());
    press(keys::kHome);
    EXPECT_EQ(session_->last_frame_tick(), 0);
}

TEST_F(PlaySessionTest, EscapeQuits) {
    open(settings());
    press(' ');
    // This key carries the real window id, because it is the device's window that acts on Escape;
    // the session's own keys are injected without one.
    inject_key(SDLK_ESCAPE, static_cast<platform::GlWindow*>(session_->device()->get_hwnd())->id());
    // The device's window posts its quit message, seen by the next turn at
    // the latest.
    EXPECT_FALSE(session_->step() && session_->step());
}

// ---- The overlay ------------------------------------------------------------

TEST_F(PlaySessionTest, F1ShowsTimeBarBeatAndTheActiveLayersOverTheFrame) {
    open(settings());
    press(' ');
    // 4 + 2 = 6 beats at 500 ms are 3 s. The overlay counts bars and beats from 1, hence bar 2
    // beat 3.
    session_->clock().seek(kBar + 2 * kBeat);
    // pixel() redraws the tick of the last frame, so a step is needed after the seek before
    // anything is read back.
    ASSERT_TRUE(session_->step());
    // This spot lies where the text will appear. It is red without the overlay, so a different
    // colour later comes from the text.
    const Rgb corner = pixel(10, 41);
    EXPECT_EQ(corner, testing::kRed);
    press(keys::kF1);
    ASSERT_TRUE(session_->overlay_shown());
    const std::vector<std::string> lines = session_->overlay_text();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "3.00 s  bar 2 beat 3");
    EXPECT_NE(lines[1].find("fps  paused"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "layer Backdrop");
    // The text is drawn at the top left, over the red.
    bool drawn = false;
    // The area is searched because the exact shape of the letters is not fixed. Each look draws
    // and reads a whole frame, so the search ends at the first differing pixel.
    for (int x = 4; x < 60 && !drawn; ++x)
        for (int y = 28; y < 44 && !drawn; ++y) drawn = pixel(x, y) != testing::kRed;
    EXPECT_TRUE(drawn);
    EXPECT_EQ(centre(), testing::kRed) << "the frame below stays";
}

// ---- Reloading --------------------------------------------------------------

TEST_F(PlaySessionTest, AnEditedDescriptionShowsItsNewValueAtTheSameTime) {
    // At 130 BPM tick 12290 lies between two whole milliseconds of the music.
    write_description(kRedFill, 130);
    open(settings(true));
    press(' ');
    // Tick 12290 is about 5539.36 ms. Stored as 5539 ms it would come back as tick 12289, and 5540
    // ms gives 12291, so a reload that goes through whole milliseconds would miss the tick checked
    // below.
    session_->clock().seek(3 * kBar + 2);
    ASSERT_TRUE(session_->step());
    EXPECT_EQ(centre(), testing::kRed);

    write_description(kGreenFill, 130);
    let_changes_settle();
    EXPECT_EQ(centre(), testing::kGreen);
    EXPECT_EQ(session_->last_frame_tick(), 3 * kBar + 2);
    EXPECT_TRUE(session_->load_problem().empty());
}

TEST_F(PlaySessionTest, AReloadKeepsTheTimeInTheMusicWhenTheTempoChanges) {
    open(settings(true, true));
    press(' ');
    session_->clock().seek(2 * kBar);  // 4000 ms at 120 BPM
    write_description(kRedFill, 60);
    let_changes_settle();
    // A reload with another tempo keeps the time in the music, not the tick. The 4000 ms stay,
    // while the tick falls from 8192 to 4096.
    EXPECT_EQ(fake_music.position_ms, 4000);
    EXPECT_EQ(session_->last_frame_tick(), kBar) << "4 s at 60 BPM is bar 2";
}

TEST_F(PlaySessionTest, ABrokenEditKeepsTheLastGoodDocumentAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> edit;
        const char* problem;
    };
    // The cases run one after another on the same session, so each failure follows an earlier one.
    // The edits write directly to the path, and the one after the deletion creates the file again.
    const Case cases[] = {
        {"cut off mid-save", [](const auto& path) { std::ofstream(path) << R"({"composition": {"layers": [)"; },
         "not JSON"},
        {"an unknown class",
         [](const auto& path) {
             // The broken document is otherwise green, so a load that got partly through would
             // show in the pixel check, which expects red.
             auto broken = description(kGreenFill);
             broken["composition"]["layers"][0]["effects"][0]["class"] = "VLM Blurry Image";
             std::ofstream(path) << broken.dump();
         },
         "unknown class"},
        {"deleted", [](const auto& path) { std::filesystem::remove(path); }, "cannot read"},
        {"an imported file that is missing",
         [](const auto& path) {
             auto broken = description(kGreenFill);
             broken["files"] = nlohmann::json::array({{{"class", "VLM PNG Image"}, {"import", "gone.png"}}});
             std::ofstream(path) << broken.dump();
         },
         "missing file"},
    };
    open(settings(true));
    press(' ');
    session_->clock().seek(kBar);
    // Kept to check at the end that a successful reload restores the title exactly.
    const std::string title = window_title();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        c.edit(description_path());
        let_changes_settle();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(session_->load_problem().find(c.problem), std::string::npos) << session_->load_problem();
        EXPECT_NE(said.find(c.problem), std::string::npos) << said;
        EXPECT_NE(said.find("still playing the last good document"), std::string::npos) << said;
        EXPECT_NE(window_title().find("reload failed: "), std::string::npos) << window_title();
        EXPECT_EQ(centre(), testing::kRed) << "the last good document plays on";
        EXPECT_EQ(session_->last_frame_tick(), kBar);
    }
    // A good edit after the failures must be picked up as usual and clear both the problem and the
    // title.
    write_description(kGreenFill);
    let_changes_settle();
    EXPECT_EQ(centre(), testing::kGreen);
    EXPECT_TRUE(session_->load_problem().empty());
    EXPECT_EQ(window_title(), title);
}

TEST_F(PlaySessionTest, ADocumentFileReloadsOnRAndKeepsPlayingWhenTruncated) {
    const std::string path = dir_.file("loop.vdoc");
    // The document goes through the description: it is written as JSON, built into a Document and
    // saved in binary form. The lambda returns nothing, as ASSERT requires.
    auto save_document = [&](const std::array<float, 4>& colour) {
        write_description(colour);
        Document document;
        ASSERT_EQ(tools::build_description_file(description_path(), registry_, document).status, 0);
        ASSERT_EQ(save_document_file(path.c_str(), document), 0u);
    };
    save_document(kRedFill);
    PlaySettings play = settings();
    // The settings do not watch, so nothing but the R key reloads this file.
    play.path = path;
    open(play);
    press(' ');
    EXPECT_EQ(centre(), testing::kRed);

    const std::vector<uint8_t> whole = testing::read_file(path);
    // Half of the file is kept: it starts like a real document but ends too early, so loading
    // begins and then fails.
    testing::write_file(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    ::testing::internal::CaptureStderr();
    press('r');
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(session_->load_problem().find("cannot load"), std::string::npos) << session_->load_problem();
    EXPECT_EQ(centre(), testing::kRed);

    save_document(kGreenFill);
    press('r');
    EXPECT_TRUE(session_->load_problem().empty());
    EXPECT_EQ(centre(), testing::kGreen);
}

TEST_F(PlaySessionTest, WatchesOnlyTheFilesTheDescriptionNames) {
    open(settings(true));
    press(' ');
    std::ofstream(dir_.file("unrelated.txt")) << "an edit elsewhere";
    ::testing::internal::CaptureStderr();
    let_changes_settle();
    // A reload attempt that failed would print to stderr, so silence shows that the unrelated file
    // caused none.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(centre(), testing::kRed);
}

// ---- The file watcher --------------------------------------------------------

class FileWatcherTest : public ::testing::Test {
protected:
    void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    // Whether the watcher reports a change in this many looks.
    int reports_in(int looks) {
        int reports = 0;
        // The time moves on by a full interval before each look, because a call made sooner does
        // not look at the files. changed() returns a bool, which is added as 0 or 1.
        for (int i = 0; i < looks; ++i) reports += watcher_.changed(now_ += platform::FileWatcher::kPollMs);
        return reports;
    }

    // Must stay above file_, whose initial value is built from this directory.
    TempDir dir_;
    std::filesystem::path file_ = dir_.path() / "watched.json";
    platform::FileWatcher watcher_;
    int64_t now_ = 0;
};

TEST_F(FileWatcherTest, ReportsAChangeOnceItHasSettled) {
    write("one");
    watcher_.watch({file_}, now_);
    EXPECT_EQ(reports_in(5), 0) << "nothing changed";
    write("two, longer");
    EXPECT_FALSE(watcher_.changed(now_ += platform::FileWatcher::kPollMs)) << "just seen";
    // A second change while the first is settling starts the wait again, so both writes lead to
    // one report.
    write("two, longer and longer");  // a save in several writes
    EXPECT_FALSE(watcher_.changed(now_ += platform::FileWatcher::kPollMs));
    EXPECT_FALSE(watcher_.changed(now_ += 10)) << "looks at most every poll interval";
    // Exactly one: after reporting, the watcher takes the new state as its baseline and stays
    // quiet.
    EXPECT_EQ(reports_in(5), 1);
}

TEST_F(FileWatcherTest, SeesEveryWayAnEditorSaves) {
    write("one");
    // A file that does not exist yet can be watched; its absence is the baseline, and its creation
    // at the end counts as a change.
    watcher_.watch({file_, dir_.path() / "not-yet.png"}, now_);
    save_atomically(file_, "two");  // same size, a new file renamed over
    // Each edit gets its own looks and must be reported before the next one, since changes that
    // follow closely would merge into one report.
    EXPECT_EQ(reports_in(5), 1);
    std::filesystem::remove(file_);
    EXPECT_EQ(reports_in(5), 1);
    write("three");
    EXPECT_EQ(reports_in(5), 1) << "created again";
    std::ofstream(dir_.path() / "not-yet.png") << "now here";
    EXPECT_EQ(reports_in(5), 1);
}

}  // namespace
}  // namespace vistrada
