// The demo executable's start-up rules, driven through a fake host: switches,
// exports, modules and media from files or resources, the setup dialog's
// rules, progress and exit codes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "device/opengl_device.h"
#include "launcher/bitmap.h"
#include "launcher/launcher.h"
#include "launcher/setup_dialog_model.h"
#include "platform/gl_window.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::TempDir;

// Both letters of a switch may be in either case, and an unknown single argument such as "/x"
// falls back to the normal mode. Two arguments give no mode at all, even when the first is a valid
// switch; launch() then ends with a fatal error.
TEST(LaunchMode, SwitchesAreOneArgumentAnyCase) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<LaunchMode> mode;
    };
    const Case cases[] = {
        {{}, LaunchMode::kNormal},
        {{"/ed"}, LaunchMode::kExportModules},
        {{"/ED"}, LaunchMode::kExportModules},
        {{"/eM"}, LaunchMode::kExportMedia},
        {{"/ea"}, LaunchMode::kExportAll},
        {{"/sd"}, LaunchMode::kModulesFromDisk},
        {{"/SM"}, LaunchMode::kMediaFromDisk},
        {{"/sa"}, LaunchMode::kAllFromDisk},
        {{"/x"}, LaunchMode::kNormal},
        {{"/ed", "/em"}, std::nullopt},
        {{"/x", "y"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launch_mode(c.arguments), c.mode) << (c.arguments.empty() ? "(none)" : c.arguments[0]);
}

TEST(Progress, AdvancesOncePerCallOf155) {
    // The expected values are calls * 100 / 155 rounded down: 2 calls give 200 / 155 = 1 and 78
    // give 7800 / 155 = 50. The result is not capped, so 200 calls report 129.
    for (auto [calls, percent] : {std::pair{0, 0}, {1, 0}, {2, 1}, {78, 50}, {155, 100}, {200, 129}})
        EXPECT_EQ(progress_percent(calls), percent) << calls;
}

TEST(SetupDialog, FollowsItsRules) {
    // The stored choice is windowed with resolution 5, yet the box must open ticked: of the two
    // stored values, the dialog shows the resolution.
    SetupDialogModel model({false, 5});
    int www = 0;
    model.open_web_page = [&] { ++www; };
    model.open();
    EXPECT_TRUE(model.fullscreen_checked());
    EXPECT_EQ(model.selection(), 5) << "the stored resolution is selected";
    model.command(SetupDialogModel::kFullscreen);
    EXPECT_FALSE(model.list_enabled()) << "unchecked: the list is for full screen only";
    // While the list is disabled a selection is ignored, so 5 has to survive this call.
    model.select(2);
    EXPECT_EQ(model.selection(), 5);
    model.command(SetupDialogModel::kFullscreen);
    EXPECT_TRUE(model.list_enabled());
    model.select(2);
    model.command(SetupDialogModel::kWww);
    EXPECT_EQ(www, 1);
    // The second argument is the notification code. A non-zero one must leave the dialog open; the
    // same command without it then ends the dialog.
    model.command(SetupDialogModel::kRun, 1);
    EXPECT_EQ(model.result(), SetupDialogModel::kOpen) << "only notification 0 counts";
    model.command(SetupDialogModel::kRun);
    EXPECT_EQ(model.result(), SetupDialogModel::kRunResult);
    EXPECT_TRUE(model.choice().fullscreen);
    EXPECT_EQ(model.choice().resolution, 2);

    SetupDialogModel escaped({});
    escaped.open();
    escaped.command(SetupDialogModel::kExit);
    EXPECT_EQ(escaped.result(), SetupDialogModel::kExitResult);
}

TEST(Bitmap, ReadsWhatItWritesAndRefusesOtherFiles) {
    // Three pixels make a 9-byte row, which the BMP format pads to 12, so this width exercises the
    // padding. All bytes differ, so swapped channels or flipped rows would show in the comparison.
    RgbPicture picture{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
    const auto bytes = write_bmp(picture);
    RgbPicture back;
    ASSERT_TRUE(read_bmp(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.rgb, picture.rgb);
    // With padded rows, the three bytes removed are padding of the last row in the file. The
    // pixels are still complete, but the reader insists on whole padded rows.
    auto cut = bytes;
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(read_bmp(cut.data(), cut.size(), back)) << "rows past the data";
    auto deep = bytes;
    // Byte 28 is the low byte of the bit count: 14 bytes of file header, then 14 bytes into the
    // info header.
    deep[28] = 32;
    EXPECT_FALSE(read_bmp(deep.data(), deep.size(), back)) << "not 24 bits";
    // Ten bytes end inside the 14-byte file header.
    EXPECT_FALSE(read_bmp(bytes.data(), 10, back));
}

// ---- Start-up through a fake host ------------------------------------------

std::vector<uint8_t> read_bytes(const std::string& path) { return testing::read_file(path); }

// A tiny playable document: 64 x 48, 1/8 s long.
std::vector<uint8_t> short_document() {
    Document document;
    document.devices->add(new OpenGLDeviceC());
    document.composition->set_layout_size(64, 48);
    // An eighth of a second is 256 at 2048 units per second, which keeps the tests that launch
    // this document short.
    document.composition->set_length(256);
    std::vector<uint8_t> bytes;
    save_document_bytes(document, bytes);
    return bytes;
}

// Answers come from the public fields a test sets beforehand, and what the launcher does is
// recorded in the vectors. Percentages and fatal texts have vectors of their own, so calls holds
// just the order of the dialog, probe and cursor steps.
class FakeHost : public LauncherHost {
public:
    bool display = true;
    bool run_chosen = true;
    SetupChoice chosen{false, 3};
    std::vector<std::string> calls;
    std::vector<int> progress;
    std::vector<std::string> fatals;
    std::filesystem::path directory;
    std::map<std::pair<std::string, std::string>, std::vector<uint8_t>> blobs;

    // Asking for a display leaves no record, so calls stays empty when start-up stops at this
    // point.
    bool has_display() override { return display; }
    bool setup_dialog(SetupChoice& choice) override {
        calls.push_back("setup");
        // The choice is written even when run_chosen is false, so the caller has to go by the
        // returned value.
        choice = chosen;
        return run_chosen;
    }
    void progress_start() override { calls.push_back("progress start"); }
    void progress_set(int percent) override { progress.push_back(percent); }
    void progress_stop() override { calls.push_back("progress stop"); }
    void probe_gl() override { calls.push_back("probe"); }
    void hide_cursor() override { calls.push_back("hide cursor"); }
    void show_cursor() override { calls.push_back("show cursor"); }
    void fatal(const std::string& text) override { fatals.push_back(text); }
    // The entries borrow pointers from the keys and values in blobs, and the span borrows
    // entries_, so both hold until blobs changes or this is called again. Rebuilding the list on
    // each call lets a test add or erase blobs between launches, and drops pointers that came
    // along when one host was copied to another.
    std::span<const platform::ResourceEntry> resources() override {
        entries_.clear();
        for (const auto& [key, bytes] : blobs)
            entries_.push_back({key.first.c_str(), key.second.c_str(), bytes.data(), bytes.size()});
        return entries_;
    }
    std::filesystem::path executable_directory() override { return directory; }

private:
    std::vector<platform::ResourceEntry> entries_;
};

// Runs in a temporary working directory, restored afterwards.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the change below. TearDown goes back to it while work_ still exists,
        // because members are destroyed after TearDown.
        previous_ = std::filesystem::current_path();
        // The program's directory differs from the working directory, so tests can tell which of
        // the two the launcher used.
        std::filesystem::create_directories(work_.path() / "exe");
        std::filesystem::current_path(work_.path());
        host_.directory = work_.path() / "exe";
        // With this full set a normal launch succeeds; tests take away or replace the part they
        // want to fail. The same plug-in file serves under each effect module's name.
        host_.blobs[{"DMO", "demo"}] = short_document();
        host_.blobs[{"MP3", "music"}] = {'I', 'D', '3'};
        host_.blobs[{"DLL", "fmod.so"}] = read_bytes(SOUND_MODULE);
        for (const char* module : kEffectModules) host_.blobs[{"DLL", module}] = read_bytes(GOOD_PLUGIN);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    int launch_with(std::vector<std::string> arguments) { return launch(arguments, host_); }

    TempDir work_;
    std::filesystem::path previous_;
    FakeHost host_;
};

TEST_F(LauncherTest, ExportsWriteNextToTheExecutable) {
    EXPECT_EQ(launch_with({"/ea"}), 0);
    // A module's resource name is already its file name, while the document and the music get .dmo
    // and .mp3 added to theirs.
    for (const char* file : {"fmod.so", "aviplugin.so", "blurplugin.so", "plasma.so", "demo.dmo", "music.mp3"})
        EXPECT_TRUE(std::filesystem::exists(host_.directory / file)) << file;
    EXPECT_EQ(read_bytes((host_.directory / "demo.dmo").string()), (host_.blobs[{"DMO", "demo"}]));
    EXPECT_FALSE(std::filesystem::exists(work_.path() / "demo.dmo")) << "not the working directory";
    EXPECT_TRUE(host_.calls.empty()) << "no dialog for exports";

    host_.blobs.erase({"MP3", "music"});
    EXPECT_EQ(launch_with({"/em"}), 1);
    EXPECT_EQ(host_.fatals, std::vector<std::string>{"music failed to be exported."});
}

TEST_F(LauncherTest, FatalErrorsHaveTheirExitCodes) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::function<void(FakeHost&)> prepare;
        int code;
        std::string text;
    };
    // Code 1 goes with bad arguments and modules that do not load, code 10 with the music and the
    // document. Under /sd the module resources are still present, so the failure shows that they
    // are not used as a fallback. Under /sm both media files are missing, and the message is about
    // the music.
    const Case cases[] = {
        {"two arguments", {"/ed", "/em"}, [](FakeHost&) {}, 1, "Invalid command-line parameters."},
        {"no sound module", {}, [](FakeHost& h) { h.blobs.erase({"DLL", "fmod.so"}); }, 1,
         "fmod.so failed to be loaded."},
        {"no effect module", {}, [](FakeHost& h) { h.blobs.erase({"DLL", "blurplugin.so"}); }, 1,
         "blurplugin.so failed to be loaded."},
        {"sound module from disk missing", {"/sd"}, [](FakeHost&) {}, 1, "fmod.so failed to be loaded."},
        {"music from disk missing", {"/sm"}, [](FakeHost&) {}, 10, "loading music failed."},
        {"broken document", {}, [](FakeHost& h) { h.blobs[{"DMO", "demo"}] = {1, 2, 3}; }, 10,
         "loading demo failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before prepare() and put back after the case, so each case starts with the full
        // resources and empty records.
        FakeHost saved = host_;
        c.prepare(host_);
        EXPECT_EQ(launch_with(c.arguments), c.code);
        ASSERT_FALSE(host_.fatals.empty());
        EXPECT_EQ(host_.fatals.back(), c.text);
        host_ = saved;
    }
}

TEST_F(LauncherTest, CancellingTheSetupOrHavingNoDisplayEndsEarly) {
    // Cancelling is a normal end: code 0, and no step after the dialog.
    host_.run_chosen = false;
    EXPECT_EQ(launch_with({}), 0);
    EXPECT_EQ(host_.calls, std::vector<std::string>{"setup"});
    // The display is checked ahead of the dialog, so calls stays empty. The single fatal text also
    // shows that the cancelled launch reported none.
    host_.display = false;
    host_.calls.clear();
    EXPECT_EQ(launch_with({}), 1);
    EXPECT_TRUE(host_.calls.empty());
    ASSERT_EQ(host_.fatals.size(), 1u);
    EXPECT_NE(host_.fatals[0].find("vistrada render"), std::string::npos);
}

TEST_F(LauncherTest, PlaysTheCarriedDocumentAndReportsProgress) {
    EXPECT_EQ(launch_with({}), 0);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"setup", "progress start", "probe", "progress stop",
                                                     "hide cursor", "show cursor"}));
    // The document has a composition, a music name and a device: three
    // top-level chunks after the first call.
    EXPECT_EQ(host_.progress, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_TRUE(host_.fatals.empty());
}

TEST_F(LauncherTest, ModulesFromDiskAreFoundNextToTheProgramOrInTheWorkingDirectory) {
    ASSERT_EQ(launch_with({"/ed"}), 0);
    EXPECT_EQ(launch_with({"/sd"}), 0) << "as exported, next to the program";
    // The message is built only when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(host_.fatals.empty()) << host_.fatals.front();

    // Renaming leaves no copy next to the program, so the next launch depends on the working
    // directory.
    for (const char* module : {"fmod.so", "aviplugin.so", "blurplugin.so", "plasma.so"})
        std::filesystem::rename(host_.directory / module, work_.path() / module);
    EXPECT_EQ(launch_with({"/sd"}), 0) << "moved to the working directory";
    EXPECT_TRUE(host_.fatals.empty()) << host_.fatals.front();
}

TEST_F(LauncherTest, MediaFromDiskReadTheWorkingDirectory) {
    {
        // The stream has a block of its own so that the file is closed, and its text on disk,
        // before the launch reads it.
        std::ofstream music(work_.path() / "music.mp3", std::ios::binary);
        music << "not really music";
    }
    testing::write_file((work_.path() / "demo.dmo").string(), short_document());
    // Without the resource the document can come only from demo.dmo.
    host_.blobs.erase({"DMO", "demo"});
    EXPECT_EQ(launch_with({"/sm"}), 0);
    EXPECT_TRUE(host_.fatals.empty()) << host_.fatals.front();
}

}  // namespace
}  // namespace vistrada

// ---- The real dialogs, off-screen, with injected input ---------------------

#include <SDL2/SDL.h>

#include <chrono>
#include <future>
#include <thread>

#include "launcher/desktop_host.h"

namespace vistrada {
namespace {

// The event waits in SDL's queue, so a key pushed before a dialog opens is there once the dialog
// reads events. SDL allows pushing from another thread, which the watchdog below relies on.
void inject_key(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

TEST(DesktopHostDialogs, EscapeLeavesTheSetupDialogWithoutAChoice) {
    ASSERT_TRUE(platform::start_video());
    DesktopHost host;
    inject_key(SDLK_ESCAPE);
    SetupChoice choice{true, 6};
    EXPECT_FALSE(host.setup_dialog(choice));
    EXPECT_EQ(choice.resolution, 6) << "nothing stored";
}

TEST(DesktopHostDialogs, EnterRunsWithTheChoiceShown) {
    ASSERT_TRUE(platform::start_video());
    DesktopHost host;
    inject_key(SDLK_RETURN);
    // Should Enter do nothing, Escape ends the dialog after a while instead
    // of leaving the test waiting.
    std::promise<void> answered;
    std::thread watchdog([done = answered.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) inject_key(SDLK_ESCAPE);
    });
    // Starts windowed, so a true value afterwards must have come from the dialog.
    SetupChoice choice{false, 3};
    const bool run = host.setup_dialog(choice);
    // Wakes the watchdog before the join, which would otherwise wait out the ten seconds. The join
    // is required: destroying a joinable std::thread ends the program. If Escape had to be
    // injected, run is false and the test fails instead of hanging.
    answered.set_value();
    watchdog.join();
    EXPECT_TRUE(run);
    EXPECT_TRUE(choice.fullscreen) << "the box starts ticked";
    EXPECT_EQ(choice.resolution, 3) << "the stored resolution starts selected";
}

TEST(DesktopHostDialogs, TheProgressDialogFollowsItsValue) {
    ASSERT_TRUE(platform::start_video());
    DesktopHost host;
    host.progress_start();
    // The calls 1, 41, 81 and 121 give 0, 26, 52 and 78 percent; the next step, 161, is past the
    // limit.
    for (int calls = 1; calls <= 155; calls += 40) host.progress_set(progress_percent(calls));
    host.progress_stop();
    SUCCEED() << "opened, drew and closed off-screen";
}

}  // namespace
}  // namespace vistrada
