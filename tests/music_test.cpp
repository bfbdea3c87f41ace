// The music clock: which sound-library calls open, start, read, stop and
// close the music, the exact log they leave, the counter clock that stands
// in without a stream, and the same with the real sound module.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "player/sound_library.h"
#include "platform/dynamic_library.h"
#include "player/music.h"
#include "player/time_context.h"
#include "tests/support/capture.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using namespace std::chrono_literals;
using testing::DebugCapture;
using testing::MessageBoxCapture;
using testing::ScopedEnv;
using testing::TempDir;

// Tests the music player against two sound libraries. First a fake one records each opening,
// playing, seeking and closing call as text, so that the tests can compare whole call sequences;
// later the real module plays generated MP3 data on SDL's dummy driver. A player goes through
// open_music, start_clock, get_time_ms, stop_music and close_music in that order, and it reads the
// stream position if it has a stream and a millisecond counter if not. The log tests compare the
// exact text that these calls leave in the file and on the debug channel.
std::string pointer_text(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// ============================================================================
// A recording sound library
// ============================================================================

FSOUND_STREAM* const kStream = reinterpret_cast<FSOUND_STREAM*>(0x5000);

// Holds both the answers the fake library gives and the calls it got. The defaults describe a
// device that opens and a library that finds no stream.
struct Fake {
    std::vector<std::string> calls;
    signed char init_result = 1;
    int error = fsound::kErrInit;
    std::vector<FSOUND_STREAM*> opens;  // results of the stream opens, in order; then null
    int time = 0;
};
// Global because the function table takes plain function pointers: the lambdas in it cannot
// capture, so they need a fixed place for their state.
Fake fake;

// The attribute lets the compiler check the arguments against the pattern, as it does for printf.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // Longer texts are cut to 511 characters by vsnprintf.
    char text[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// Fills only the entries these tests use. GetError and GetTime answer without being recorded, so
// reading the clock does not change an expected call list.
SoundLibrary fake_library() {
    SoundLibrary library;
    SoundLibrary::Table& t = library.table();
    t.FSOUND_Init = [](int rate, int channels, unsigned flags) -> signed char {
        fake.calls.push_back(format("Init %d %d %u", rate, channels, flags));
        return fake.init_result;
    };
    t.FSOUND_GetError = []() { return fake.error; };
    t.FSOUND_Stream_Open = [](const char* name_or_data, unsigned mode, int offset, int length) -> FSOUND_STREAM* {
        // The first argument is raw data when the memory flag is set and a file name otherwise.
        // Raw data has no terminating zero, so only its address may be printed.
        const std::string what = (mode & fsound::kLoadMemory) ? pointer_text(name_or_data) : std::string(name_or_data);
        fake.calls.push_back(format("Open %s %#x %d %d", what.c_str(), mode, offset, length));
        // Each open takes one queued result from the front; an empty queue means that the file
        // cannot be opened.
        if (fake.opens.empty()) return nullptr;
        FSOUND_STREAM* stream = fake.opens.front();
        fake.opens.erase(fake.opens.begin());
        return stream;
    };
    t.FSOUND_Stream_Close = [](FSOUND_STREAM* s) -> signed char {
        fake.calls.push_back("Close " + pointer_text(s));
        return 1;
    };
    t.FSOUND_Close = []() { fake.calls.push_back("Close device"); };
    t.FSOUND_Stream_Play = [](int channel, FSOUND_STREAM* s) {
        fake.calls.push_back(format("Play %d %s", channel, pointer_text(s).c_str()));
        // This 0 is the channel number, and the player passes it on: it returns as the first
        // number of "Pan 0 -1".
        return 0;
    };
    t.FSOUND_Stream_SetTime = [](FSOUND_STREAM* s, int ms) -> signed char {
        fake.calls.push_back(format("SetTime %s %d", pointer_text(s).c_str(), ms));
        return 1;
    };
    t.FSOUND_Stream_GetTime = [](FSOUND_STREAM*) { return fake.time; };
    t.FSOUND_Stream_Stop = [](FSOUND_STREAM* s) -> signed char {
        fake.calls.push_back("Stop " + pointer_text(s));
        return 1;
    };
    t.FSOUND_SetPan = [](int channel, int pan) -> signed char {
        fake.calls.push_back(format("Pan %d %d", channel, pan));
        return 1;
    };
    return library;
}

class Music : public ::testing::Test {
protected:
    // The state is global and outlives a test, so each test has to start from the defaults.
    void SetUp() override { fake = Fake{}; }

    std::vector<std::string> calls() const { return fake.calls; }

    TempDir dir_;
    // Members are built in the order they are declared: the directory must exist before the log
    // path in it is set, and the library before the player that keeps its address.
    ScopedEnv log_{"VISTRADA_SOUND_LOG", dir_.file("stubs.txt")};
    SoundLibrary library_ = fake_library();
    MusicPlayer music_{&library_};
    MessageBoxCapture boxes_;
};

TEST(SoundErrorText, NamesEveryCodeOfTheTable) {
    EXPECT_STREQ(sound_error_text(0), "No errors");
    EXPECT_STREQ(sound_error_text(1), "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.");
    EXPECT_STREQ(sound_error_text(3), "Error initializing output device.");
    EXPECT_STREQ(sound_error_text(12), "Not enough memory ");
    EXPECT_STREQ(sound_error_text(19), "Required Mediaplayer codec is not installed");
    // 19 is the last code with a text of its own; anything past it or below zero gets the general
    // one.
    EXPECT_STREQ(sound_error_text(20), "Unknown error");
    EXPECT_STREQ(sound_error_text(-1), "Unknown error");
}

TEST(FrameTick, TurnsMillisecondsIntoTicks) {
    // Tempo 120 with 4 gives 2048 ticks per second, or 2.048 per millisecond.
    EXPECT_EQ(frame_tick(1000, ticks_per_second(120, 4)), 2048);
    EXPECT_EQ(frame_tick(999, ticks_per_second(120, 4)), 2045);  // truncated: 2045.95
    EXPECT_EQ(frame_tick(0, ticks_per_second(120, 4)), 0);
    // Without a tempo there are no ticks per second, and the tick stays at 0.
    EXPECT_EQ(frame_tick(1000, 0.0), 0);
}

TEST_F(Music, ADeviceFailureShowsTheFmodErrorAndLeavesTheCounterClock) {
    fake.init_result = 0;
    fake.error = fsound::kErrInit;
    EXPECT_FALSE(music_.open_music());
    // Only a device that fails to open is shown to the user; the later tests expect no box when
    // just the stream is missing.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "FMOD Error");
    EXPECT_EQ(boxes_.shown()[0].text, "Error initializing output device.");
    EXPECT_FALSE(music_.sound_ready());
    EXPECT_EQ(calls(), std::vector<std::string>{"Init 44100 32 0"});
    music_.close_music();  // not ready: no call
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(Music, TheMusicBlockOpensAsAMemoryStream) {
    const char block[5] = {1, 2, 3, 4, 5};
    // The player gets the address and length of the block, and that address is expected again in
    // the open call below, so the data is not copied on the way.
    music_.set_music_data(block, sizeof block);
    music_.set_music_file_name("ignored.mp3");  // the block wins
    fake.opens = {kStream};
    DebugCapture debug;
    EXPECT_TRUE(music_.open_music());
    EXPECT_EQ(music_.stream(), kStream);
    // Mode 0x802b is the 0x2b used for files plus the memory flag 0x8000. The last number is the
    // block length, 5 bytes.
    EXPECT_EQ(calls(), (std::vector<std::string>{"Init 44100 32 0", "Open " + pointer_text(block) + " 0x802b 0 5"}));
    EXPECT_NE(debug.text().find("load music data from memory\n"), std::string::npos);

    // The one queued stream is used up, so this open gets null. The device itself works, which is
    // why sound_ready() stays true.
    MusicPlayer unplayable(&library_);
    unplayable.set_music_data(block, sizeof block);
    EXPECT_FALSE(unplayable.open_music());  // no stream: the counter clock
    EXPECT_TRUE(unplayable.sound_ready());
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(Music, AMusicFileIsRetriedByItsOwnNameInTheWorkingDirectory) {
    // The retry name is what follows the last backslash, slash or colon, so paths of either style
    // and drive prefixes are cut. A bare name is tried twice in the same form.
    const struct {
        const char* name;
        const char* retry;
    } cases[] = {
        {"C:\\demo\\music\\track.mp3", "track.mp3"},
        {"data/sound/music.mp3", "music.mp3"},
        {"D:song.mp3", "song.mp3"},
        {"plain.mp3", "plain.mp3"},
    };
    for (const auto& c : cases) {
        // With the queue empty both opens fail, and the fresh call list makes the comparison cover
        // this name alone.
        fake = Fake{};
        MusicPlayer music(&library_);
        music.set_music_file_name(c.name);
        EXPECT_FALSE(music.open_music()) << c.name;
        // The second attempt differs from the first in its mode as well: 0x2002b instead of 0x2b.
        EXPECT_EQ(calls(), (std::vector<std::string>{"Init 44100 32 0", format("Open %s 0x2b 0 0", c.name),
                                                      format("Open %s 0x2002b 0 0", c.retry)}))
            << c.name;
    }
    fake = Fake{};
    // The first open fails and the second succeeds, so the stream can only come from the retry.
    fake.opens = {nullptr, kStream};
    MusicPlayer found(&library_);
    found.set_music_file_name("C:\\demo\\track.mp3");
    EXPECT_TRUE(found.open_music());
    EXPECT_EQ(found.stream(), kStream);

    fake = Fake{};
    fake.opens = {kStream};
    MusicPlayer first_try(&library_);
    first_try.set_music_file_name("track.mp3");
    EXPECT_TRUE(first_try.open_music());
    EXPECT_EQ(calls().size(), 2u);  // no retry
}

TEST_F(Music, NoMusicAtAllIsReadyWithoutAStream) {
    // Having no music set counts as success, while music that was set but cannot be opened returns
    // false. Callers tell the cases apart by stream().
    EXPECT_TRUE(music_.open_music());
    EXPECT_EQ(music_.stream(), nullptr);
    EXPECT_EQ(calls(), std::vector<std::string>{"Init 44100 32 0"});
}

TEST_F(Music, WithAStreamTheClockIsTheStreamPosition) {
    // The content does not matter here, because the fake hands out the queued stream without
    // looking at the data.
    const char block[4] = {};
    music_.set_music_data(block, sizeof block);
    fake.opens = {kStream};
    ASSERT_TRUE(music_.open_music());
    fake.calls.clear();
    music_.start_clock(120, 4);
    // The stream is rewound before it plays, so the clock starts at 0. The pan call must come last
    // since it needs the channel that Play returns.
    EXPECT_EQ(calls(), (std::vector<std::string>{"SetTime " + pointer_text(kStream) + " 0",
                                                  "Play -1 " + pointer_text(kStream), "Pan 0 -1"}));
    fake.time = 1000;
    EXPECT_EQ(music_.get_time_ms(), 1000);
    EXPECT_EQ(frame_tick(music_.get_time_ms(), ticks_per_second(120, 4)), 2048);

    fake.calls.clear();
    music_.stop_music();
    music_.close_music();
    // The stream is stopped and closed before the device that it plays on.
    EXPECT_EQ(calls(), (std::vector<std::string>{"Stop " + pointer_text(kStream), "Close " + pointer_text(kStream),
                                                  "Close device"}));
    EXPECT_EQ(music_.stream(), nullptr);
    EXPECT_FALSE(music_.sound_ready());

    // A second run opens the device again.
    fake.calls.clear();
    // The block set before is still known to the player, so opening again needs only a new stream:
    // one Init and one Open.
    fake.opens = {kStream};
    EXPECT_TRUE(music_.open_music());
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(Music, WithoutAStreamTheCounterClockStartsAtZeroWhenTheClockStarts) {
    uint32_t counter = 5000;
    // The counter is captured by reference, so the test moves time by assigning to the variable.
    music_.set_counter([&counter] { return counter; });
    // A device that does not open leaves the player without a stream, which selects the counter
    // clock.
    fake.init_result = 0;
    music_.open_music();
    // The start value is taken by start_clock and not by open_music: 9000 - 9000 = 0, where
    // counting from the opening would give 4000.
    counter = 9000;  // time passes before the first frame
    music_.start_clock(120, 4);
    EXPECT_EQ(music_.get_time_ms(), 0);
    counter += 1000;
    EXPECT_EQ(music_.get_time_ms(), 1000);
    EXPECT_EQ(frame_tick(music_.get_time_ms(), ticks_per_second(120, 4)), 2048);

    // Adding 0x200 wraps the counter to 0x100. The unsigned difference 0x100 - 0xFFFFFF00 is still
    // 0x200, so elapsed time must be computed in 32 bits without sign.
    counter = 0xFFFFFF00u;  // across the 32-bit wrap of the counter
    music_.start_clock(120, 4);
    counter += 0x200;
    EXPECT_EQ(music_.get_time_ms(), 0x200);

    music_.start_clock(0, 0);  // a composition without tempo still gets a clock
    EXPECT_EQ(music_.get_time_ms(), 0);
}

TEST_F(Music, SeekingAndPausingMoveTheStreamWithTheClock) {
    const char block[4] = {};
    music_.set_music_data(block, sizeof block);
    fake.opens = {kStream};
    ASSERT_TRUE(music_.open_music());
    music_.start_clock(120, 4);
    // Drops the calls of opening and starting, so the list below holds only seeking, pausing and
    // resuming.
    fake.calls.clear();
    const std::string stream = pointer_text(kStream);
    music_.set_time_ms(1500);
    music_.pause();
    music_.pause();  // already paused: nothing more
    EXPECT_TRUE(music_.paused());
    music_.set_time_ms(-5);  // before the start: the start
    music_.resume();
    music_.resume();
    EXPECT_FALSE(music_.paused());
    // Pausing stops the stream, and a seek while paused moves it without playing. Resuming plays
    // on from there and sends no SetTime of its own; the second pause and the second resume leave
    // no call.
    EXPECT_EQ(calls(), (std::vector<std::string>{"SetTime " + stream + " 1500", "Stop " + stream,
                                                  "SetTime " + stream + " 0", "Play -1 " + stream, "Pan 0 -1"}));
}

TEST_F(Music, TheCounterClockHoldsWhilePausedAndJumpsWhenSet) {
    uint32_t counter = 7000;
    music_.set_counter([&counter] { return counter; });
    fake.init_result = 0;
    music_.open_music();
    music_.start_clock(120, 4);
    counter += 400;
    music_.pause();
    counter += 1000;
    // The counter went from 7000 to 7400 before the pause and to 8400 after it; only the first 400
    // count.
    EXPECT_EQ(music_.get_time_ms(), 400) << "held while paused";
    music_.set_time_ms(2000);
    counter += 1000;
    EXPECT_EQ(music_.get_time_ms(), 2000) << "set while paused, still held";
    music_.resume();
    counter += 250;
    // Resuming continues from the value that was set: 2000 + 250, without the 1000 that passed
    // during the pause.
    EXPECT_EQ(music_.get_time_ms(), 2250);
    music_.set_time_ms(100);
    counter += 50;
    // Setting the time restarts the count from the new value, so 50 ms later it reads 100 + 50.
    EXPECT_EQ(music_.get_time_ms(), 150) << "set while playing, running on";
    music_.start_clock(120, 4);
    EXPECT_FALSE(music_.paused()) << "a new start plays";
}

// ============================================================================
// The log
// ============================================================================

TEST_F(Music, EveryCallIsLoggedToTheDebugChannelAndTheLogFile) {
    const char block[5] = {};
    music_.set_music_data(block, sizeof block);
    fake.opens = {kStream};
    fake.time = 1234;
    // The capture has to exist before the first call, since the debug text is compared from its
    // beginning.
    DebugCapture debug;
    music_.open_music();
    music_.start_clock(120, 4);
    music_.get_time_ms();
    music_.stop_music();
    music_.close_music();
    // The second opening fails on purpose, so the log also shows the error query that follows a
    // failed Init.
    fake.init_result = 0;
    music_.open_music();

    const std::string stream = pointer_text(kStream);
    // The log has its own form of the calls: the open is written as OpenFile without the offset,
    // and numbers are decimal. Mode 0x802b appears as 32811 and the stream 0x5000 as 20480, while
    // pointer arguments keep the %p form.
    const std::string expected_log =
        "Called: FSOUND_Init(44100, 32, 0) = 1\n"
        "Called: FSOUND_Stream_OpenFile(" + pointer_text(block) + ", 32811, 5) = 20480\n"
        "Called: FSOUND_Stream_SetTime(" + stream + ", 0) = 1\n"
        "Called: FSOUND_Stream_Play(-1, " + stream + ") = 0\n"
        "Called: FSOUND_Stream_SetPan(0, -1) = 1\n"
        "Called: FSOUND_Stream_GetTime(" + stream + ") = 1234\n"
        "Called: FSOUND_Stream_Stop(" + stream + ") = 1\n"
        "Called: FSOUND_Stream_Close(" + stream + ") = 1\n"
        "Called: FSOUND_Close()"  // no line end: the next call continues the line
        "Called: FSOUND_Init(44100, 32, 0) = 0\n"
        "Called: FSOUND_GetError() = 3\n";
    const std::vector<uint8_t> log = testing::read_file(dir_.file("stubs.txt"));
    EXPECT_EQ(std::string(log.begin(), log.end()), expected_log);

    std::string expected_debug = expected_log;
    const std::string after_init = "Called: FSOUND_Init(44100, 32, 0) = 1\n";
    // The debug channel gets one line more than the file: the note about the memory block, which
    // comes after Init and before the open call.
    expected_debug.insert(after_init.size(), "load music data from memory\n");
    EXPECT_EQ(debug.text(), expected_debug);
}

TEST_F(Music, TheLogAppendsToWhatIsThere) {
    testing::write_file(dir_.file("stubs.txt"), {'o', 'l', 'd', '\n'});
    // The library logs a close even though nothing was opened. Neither entry ends its line, so
    // both end up in one.
    library_.close();
    library_.close();
    const std::vector<uint8_t> log = testing::read_file(dir_.file("stubs.txt"));
    EXPECT_EQ(std::string(log.begin(), log.end()), "old\nCalled: FSOUND_Close()Called: FSOUND_Close()");
}

TEST(SoundLog, DefaultsToStubsTxtInTheTempDirectory) {
    TempDir dir;
    ScopedEnv no_setting("VISTRADA_SOUND_LOG", "");
    // Pointing TMPDIR at the test's own directory keeps the default log file out of the real one
    // and makes its path predictable.
    ScopedEnv temp("TMPDIR", dir.path().string());
    EXPECT_EQ(sound_log_path(), (dir.path() / "stubs.txt").string());
    sound_log("Called: %s", "here");
    const std::vector<uint8_t> log = testing::read_file(dir.file("stubs.txt"));
    // The text is written as formatted, with no line end added; callers supply their own.
    EXPECT_EQ(std::string(log.begin(), log.end()), "Called: here");
}

TEST(SoundLog, GoesToTheDebugChannelOnlyWhenTheFileCannotBeOpened) {
    TempDir dir;
    // The parent directories do not exist, and logging must not create them; the last check looks
    // at the first of them.
    ScopedEnv setting("VISTRADA_SOUND_LOG", dir.file("no/such/directory/stubs.txt"));
    DebugCapture debug;
    sound_log("Called: FSOUND_GetError()");
    EXPECT_EQ(debug.text(), "Called: FSOUND_GetError()");
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

TEST(SoundLibraryBinding, MissingEntryPointsAnswerAsFailedCalls) {
    TempDir dir;
    ScopedEnv log("VISTRADA_SOUND_LOG", dir.file("stubs.txt"));
    SoundLibrary empty;
    // Binding reports success although no name was found. The missing functions show only later,
    // when each call answers with a failure value.
    EXPECT_TRUE(empty.bind([](const char*) -> void* { return nullptr; }));
    MusicPlayer music(&empty);
    MessageBoxCapture boxes;
    music.set_music_file_name("music.mp3");
    EXPECT_FALSE(music.open_music());
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The error query is missing as well, so its answer is a code without a text in the table.
    EXPECT_EQ(boxes.shown()[0].text, "Unknown error");
    EXPECT_EQ(empty.stream_open("x", 0x2B, 0), nullptr);
    // -1 cannot be mistaken for a channel, because 0 is already a valid one.
    EXPECT_EQ(empty.stream_play(-1, nullptr), -1);
    empty.close();
}

TEST(SoundLibraryBinding, TriesTheDecoratedNameFirstAndThePlainNameSecond) {
    std::vector<std::string> asked;
    static int marker;
    SoundLibrary library;
    library.bind([&asked](const char* name) -> void* {
        asked.push_back(name);
        // Decorated names win where present; the rest come by plain name.
        const std::string text = name;
        // Just one decorated name is found, that of FSOUND_Init. Its plain name is then not asked
        // for, while each other function takes two lookups: 12 * 2 - 1 = 23 names.
        return text == "_FSOUND_Init@12" || text.find('@') == std::string::npos ? &marker : nullptr;
    });
    // The order is part of the check. The number after @ is the size of the arguments in bytes on
    // 32-bit Windows, such as 12 for the three arguments of FSOUND_Init.
    const std::vector<std::string> expected = {
        "_FSOUND_Stream_Close@4", "FSOUND_Stream_Close", "_FSOUND_Stream_Open@16", "FSOUND_Stream_Open",
        "_FSOUND_GetError@0", "FSOUND_GetError", "_FSOUND_Init@12", "_FSOUND_Close@0", "FSOUND_Close",
        "_FSOUND_SetOutput@4", "FSOUND_SetOutput", "_FSOUND_Stream_Play@8", "FSOUND_Stream_Play",
        "_FSOUND_Stream_SetTime@8", "FSOUND_Stream_SetTime", "_FSOUND_Stream_GetTime@4", "FSOUND_Stream_GetTime",
        "_FSOUND_Stream_Stop@4", "FSOUND_Stream_Stop", "_FSOUND_SetPan@8", "FSOUND_SetPan",
        "_FSOUND_SetBufferSize@4", "FSOUND_SetBufferSize"};
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(reinterpret_cast<void*>(library.table().FSOUND_Init), &marker);
}

// ============================================================================
// With the sound module
// ============================================================================

class MusicWithSoundModule : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so no test runs with an unbound library.
        ASSERT_TRUE(module_.open(SOUND_MODULE)) << module_.error();
        library_.bind_from_module(module_);
    }
    // Closes the stream and device even when a test stops early, and does so while the module is
    // still loaded. The module is declared before the library and the player, so it is also
    // destroyed after them.
    void TearDown() override { music_.close_music(); }

    TempDir dir_;
    // SDL's dummy driver takes the sound without playing it, so the tests run on machines without
    // audio hardware.
    ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
    ScopedEnv log_{"VISTRADA_SOUND_LOG", dir_.file("stubs.txt")};
    DynamicLibrary module_;
    SoundLibrary library_;
    MusicPlayer music_{&library_};
    MessageBoxCapture boxes_;
};

TEST_F(MusicWithSoundModule, TheTimelineFollowsTheMusic) {
    const std::vector<uint8_t> mp3 = testing::make_mp3({44100, 2, 3.0, 440.0, true, 0, "demo"});
    music_.set_music_data(mp3.data(), static_cast<uint32_t>(mp3.size()));
    ASSERT_TRUE(music_.open_music());
    music_.start_clock(120, 4);
    // Measured from after the start, so the time it takes to start the stream does not count as
    // playing time.
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1000ms);
    const int32_t now = music_.get_time_ms();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR(now, wall, 250.0);
    // The same tolerance in ticks: 250 ms * 2.048 = 512.
    EXPECT_NEAR(frame_tick(now, ticks_per_second(120, 4)), wall * 2.048, 250.0 * 2.048);
    music_.stop_music();
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(MusicWithSoundModule, AStreamSetToATimeReportsThatTime) {
    const std::vector<uint8_t> mp3 = testing::make_mp3({44100, 2, 3.0, 440.0, true, 0, "demo"});
    music_.set_music_data(mp3.data(), static_cast<uint32_t>(mp3.size()));
    ASSERT_TRUE(music_.open_music());
    music_.start_clock(120, 4);
    // While paused the position does not run on, so the readings can be compared exactly.
    music_.pause();
    // Milliseconds that are no whole number of samples at 44.1 kHz included.
    for (const int32_t ms : {1001, 0, 1499, 2333, 17}) {
        // 17 ms are 749.7 samples at 44.1 kHz. Cutting to 749 samples and then to whole
        // milliseconds would read back 16, so a position must survive the way there and back.
        music_.set_time_ms(ms);
        EXPECT_EQ(music_.get_time_ms(), ms);
    }
    music_.stop_music();
}

TEST_F(MusicWithSoundModule, UnplayableMusicFallsBackToTheCounterClock) {
    const std::vector<uint8_t> mp3 = testing::make_mp3({44100, 2, 1.0, 440.0, false, 128, ""});
    const std::vector<uint8_t> garbage(100000, 0xA7);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"garbage", garbage},
        {"truncated before the first frame", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 100)},
        {"empty", {}},
    };
    for (const auto& bad : cases) {
        // A new player for each case, closed at the end of the round, so the next one opens the
        // device afresh.
        MusicPlayer music(&library_);
        const uint8_t nothing = 0;
        // data() of an empty vector may be null. The substitute address makes this a block of
        // length 0, which fails to open, and not a player without any music, which would succeed.
        music.set_music_data(bad.bytes.empty() ? &nothing : bad.bytes.data(), static_cast<uint32_t>(bad.bytes.size()));
        EXPECT_FALSE(music.open_music()) << bad.name;
        EXPECT_EQ(music.stream(), nullptr) << bad.name;
        music.start_clock(120, 4);
        // The limit is not 0 because the real counter runs between the two calls.
        EXPECT_LT(music.get_time_ms(), 50) << bad.name;
        music.close_music();
    }
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(MusicWithSoundModule, AMissingFileIsFoundInTheWorkingDirectory) {
    testing::write_file(dir_.file("tone.mp3"), testing::make_mp3({22050, 1, 0.5, 440.0, false, 64, ""}));
    // The working directory belongs to the whole process. It is restored before the checks, so a
    // failing one cannot leave other tests in the temporary directory.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    music_.set_music_file_name("/no/such/place/tone.mp3");
    const bool opened = music_.open_music();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(opened);
    EXPECT_NE(music_.stream(), nullptr);

    MusicPlayer missing(&library_);
    missing.set_music_file_name("/no/such/place/nothing.mp3");
    // Both players share one library, so the first gives up the device before the second opens it.
    music_.close_music();
    EXPECT_FALSE(missing.open_music());
    missing.close_music();
}

TEST_F(MusicWithSoundModule, WithoutADeviceTheCounterClockStartsWithTheClock) {
    // Overrides the fixture's dummy driver for this test only; it goes out of scope before the
    // fixture's own setting does.
    ScopedEnv no_device("SDL_AUDIODRIVER", "no-such-driver");
    const std::vector<uint8_t> mp3 = testing::make_mp3({44100, 2, 1.0, 440.0, false, 128, ""});
    music_.set_music_data(mp3.data(), static_cast<uint32_t>(mp3.size()));
    EXPECT_FALSE(music_.open_music());
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "FMOD Error");
    EXPECT_EQ(boxes_.shown()[0].text, "Error initializing output device.");
    // A clock that counted from open_music would already read about 300 after this wait and miss
    // the limit of 50.
    std::this_thread::sleep_for(300ms);
    music_.start_clock(120, 4);
    EXPECT_LT(music_.get_time_ms(), 50);
    std::this_thread::sleep_for(200ms);
    // sleep_for waits at least the given time and may wait longer, so only a lower bound is
    // checked.
    EXPECT_GE(music_.get_time_ms(), 200);
}

}  // namespace
}  // namespace vistrada
