// The sound module "fmod.so" through its bound entry points: device init
// and errors, streams from memory and from files, and the stream position
// that the audio device drives (SDL's dummy driver consumes samples at about
// real-time speed).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "player/sound_library.h"
#include "platform/dynamic_library.h"
#include "sound/fsound.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::make_mp3;
using testing::ScopedEnv;

// Loads the module and binds its entry points anew for each test, but leaves init to the test,
// because some check what happens before it.
class SoundModule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.open(SOUND_MODULE)) << module_.error();
        ASSERT_TRUE(fmod_.bind_from_module(module_));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp failed, so the entry points are called only if
        // the module was loaded. Closing here also ends whatever streams a test left open.
        if (module_.is_open()) fmod_.close();
    }

    // One entry point serves both sources. For a block these tests pass 0x802B with the address
    // and length; for a file, 0x2B with the name and 0. The length is needed because MP3 data has
    // no terminator.
    FSOUND_STREAM* open_memory(const std::vector<uint8_t>& mp3) {
        return fmod_.stream_open(reinterpret_cast<const char*>(mp3.data()), 0x802B, static_cast<int>(mp3.size()));
    }

    testing::TempDir dir_;
    // The order of the members matters: the environment is set before the module is loaded and,
    // since destruction runs in reverse, outlives it. The log path also needs dir_ to exist first.
    ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
    ScopedEnv log_{"VISTRADA_SOUND_LOG", dir_.file("sound.log")};
    DynamicLibrary module_;
    SoundLibrary fmod_;
};

TEST_F(SoundModule, ExportsTheTwelveEntryPointsUnderTheirPlainNames) {
    const SoundLibrary::Table& table = fmod_.table();
    const void* entries[] = {
        reinterpret_cast<const void*>(table.FSOUND_Stream_Close), reinterpret_cast<const void*>(table.FSOUND_Stream_Open),
        reinterpret_cast<const void*>(table.FSOUND_GetError), reinterpret_cast<const void*>(table.FSOUND_Init),
        reinterpret_cast<const void*>(table.FSOUND_Close), reinterpret_cast<const void*>(table.FSOUND_SetOutput),
        reinterpret_cast<const void*>(table.FSOUND_Stream_Play), reinterpret_cast<const void*>(table.FSOUND_Stream_SetTime),
        reinterpret_cast<const void*>(table.FSOUND_Stream_GetTime), reinterpret_cast<const void*>(table.FSOUND_Stream_Stop),
        reinterpret_cast<const void*>(table.FSOUND_SetPan), reinterpret_cast<const void*>(table.FSOUND_SetBufferSize)};
    for (const void* entry : entries) EXPECT_NE(entry, nullptr);
    // Shows that the table was filled from this very module and not from some other library with
    // the same symbols.
    EXPECT_EQ(reinterpret_cast<void*>(table.FSOUND_Init), module_.symbol("FSOUND_Init"));
    EXPECT_EQ(module_.symbol("_FSOUND_Init@12"), nullptr);  // ELF has no decorated names
}

TEST_F(SoundModule, InitFailsWithoutAnAudioDeviceAndTellsWhy) {
    {
        // Hides the fixture's dummy driver only until the end of this block, so the init after it
        // finds a device again.
        ScopedEnv no_device("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_EQ(fmod_.init(44100, 32, 0), 0);
        EXPECT_EQ(fmod_.get_error(), fsound::kErrInit);
    }
    ASSERT_EQ(fmod_.init(44100, 32, 0), 1);
    // A successful init also clears the error that the failed one left behind.
    EXPECT_EQ(fmod_.get_error(), fsound::kErrNone);
    EXPECT_EQ(fmod_.init(44100, 32, 0), 0);  // already initialised
    EXPECT_EQ(fmod_.get_error(), fsound::kErrBusy);
    // The buffer size can be set only while the device is closed: the same call is refused here
    // and accepted after close.
    EXPECT_EQ(fmod_.table().FSOUND_SetBufferSize(100), 0);
    fmod_.close();
    EXPECT_EQ(fmod_.table().FSOUND_SetBufferSize(100), 1);
    EXPECT_EQ(fmod_.table().FSOUND_SetOutput(-1), 1);
    EXPECT_EQ(fmod_.init(44100, 32, 0), 1);  // a closed device opens again
}

TEST_F(SoundModule, OpensStreamsFromMemoryAndFilesAndRefusesBadOnes) {
    const std::vector<uint8_t> mp3 = make_mp3({22050, 1, 0.5, 440.0, false, 64, "tag"});
    testing::write_file(dir_.file("music.mp3"), mp3);
    EXPECT_EQ(open_memory(mp3), nullptr);  // before init
    EXPECT_EQ(fmod_.get_error(), fsound::kErrUninitialized);
    ASSERT_EQ(fmod_.init(44100, 32, 0), 1);

    FSOUND_STREAM* from_memory = open_memory(mp3);
    EXPECT_NE(from_memory, nullptr);
    FSOUND_STREAM* from_file = fmod_.stream_open(dir_.file("music.mp3").c_str(), 0x2B, 0);
    EXPECT_NE(from_file, nullptr);
    EXPECT_EQ(fmod_.stream_close(from_memory), 1);
    // The handle no longer names an open stream, so the call has to fail with an error instead of
    // closing it a second time.
    EXPECT_EQ(fmod_.stream_close(from_memory), 0);  // already closed
    EXPECT_EQ(fmod_.get_error(), fsound::kErrInvalidParam);

    const std::vector<uint8_t> garbage(5000, 0x5A);
    const std::vector<uint8_t> truncated(mp3.begin(), mp3.begin() + 40);
    const char* data = reinterpret_cast<const char*>(mp3.data());
    // The opens are wrapped in functions so that each runs inside the loop, directly before its
    // error is read. Opening them all while the table is built would leave only the last error to
    // check.
    const struct {
        const char* name;
        std::function<FSOUND_STREAM*()> open;
        int error;
    } refused[] = {
        {"garbage", [&] { return open_memory(garbage); }, fsound::kErrFileFormat},
        {"truncated before the first frame", [&] { return open_memory(truncated); }, fsound::kErrFileFormat},
        {"empty block", [&] { return fmod_.stream_open(data, 0x802B, 0); }, fsound::kErrFileFormat},
        {"missing file", [&] { return fmod_.stream_open(dir_.file("none.mp3").c_str(), 0x2B, 0); },
         fsound::kErrFileNotFound},
        {"null name", [&] { return fmod_.stream_open(nullptr, 0x2B, 0); }, fsound::kErrInvalidParam},
    };
    for (const auto& bad : refused) {
        EXPECT_EQ(bad.open(), nullptr) << bad.name;
        EXPECT_EQ(fmod_.get_error(), bad.error) << bad.name;
    }
    // With no stream the time is 0, which looks the same as a stream at its start, while play
    // answers -1, because 0 is a valid channel.
    EXPECT_EQ(fmod_.stream_get_time(nullptr), 0);
    EXPECT_EQ(fmod_.stream_play(-1, nullptr), -1);
    // FSOUND_Close closes the file stream that is still open.
}

TEST_F(SoundModule, ThePositionAdvancesWithTheDeviceAndRewinds) {
    ASSERT_EQ(fmod_.init(44100, 32, 0), 1);
    // Four seconds is well beyond the roughly 1.2 seconds played below, so the end of the stream
    // cannot hold the position back. The encoded bytes are a temporary that is gone after this
    // statement, so the test works only if an open stream no longer needs them.
    FSOUND_STREAM* stream = open_memory(make_mp3({44100, 2, 4.0, 440.0, false, 128, ""}));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fmod_.stream_get_time(stream), 0);
    ASSERT_EQ(fmod_.stream_set_time(stream, 0), 1);
    // Asked for any free channel with none in use, the module hands out the lowest, 0.
    const int channel = fmod_.stream_play(fsound::kFreeChannel, stream);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(fmod_.set_pan(channel, fsound::kStereoPan), 1);

    std::this_thread::sleep_for(200ms);  // let the device get going
    const auto start = Clock::now();
    const int first = fmod_.stream_get_time(stream);
    int last = first;
    while (Clock::now() - start < 1000ms) {
        const int now = fmod_.stream_get_time(stream);
        // Equal values are allowed, since the position may stand still between two polls only 10
        // ms apart.
        EXPECT_GE(now, last);  // monotonic while playing
        last = now;
        std::this_thread::sleep_for(10ms);
    }
    const double wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Loose: a busy machine may starve the audio thread for a while.
    EXPECT_NEAR(last - first, wall_ms, 250.0) << "about one second of music per second";

    ASSERT_EQ(fmod_.stream_set_time(stream, 0), 1);
    // Not compared with 0, because the stream is still playing and may move on between the two
    // calls.
    EXPECT_LT(fmod_.stream_get_time(stream), 50);

    EXPECT_EQ(fmod_.stream_stop(stream), 1);
    // Stopping need not rewind; the test takes whatever position is reported now and requires it
    // to stay there.
    const int stopped = fmod_.stream_get_time(stream);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(fmod_.stream_get_time(stream), stopped);
}

TEST_F(SoundModule, ThePositionStopsAtTheEndOfTheStream) {
    ASSERT_EQ(fmod_.init(44100, 32, 0), 1);
    FSOUND_STREAM* stream = open_memory(make_mp3({22050, 2, 0.4, 440.0, true, 0, ""}));
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(fmod_.stream_play(fsound::kFreeChannel, stream), 0);
    // More than twice the length of the stream, to leave room for a slow start of the device.
    std::this_thread::sleep_for(900ms);
    const int at_end = fmod_.stream_get_time(stream);
    // The stream runs at 22050 Hz and the device at 44100, so mixing up the two rates would give
    // 200 or 800 here instead of 400 ms.
    EXPECT_NEAR(at_end, 400, 15);
    std::this_thread::sleep_for(100ms);
    // The device keeps running after the music has ended, and the position must not run on with
    // it.
    EXPECT_EQ(fmod_.stream_get_time(stream), at_end);
}

TEST_F(SoundModule, ChannelsAndPans) {
    // Asks for only two channels, so that 0 and 1 are valid, the third stream finds none free, and
    // channel 2 is out of range.
    ASSERT_EQ(fmod_.init(44100, 2, 0), 1);
    const std::vector<uint8_t> mp3 = make_mp3({44100, 1, 0.3, 440.0, false, 64, ""});
    FSOUND_STREAM* a = open_memory(mp3);
    FSOUND_STREAM* b = open_memory(mp3);
    FSOUND_STREAM* c = open_memory(mp3);
    EXPECT_EQ(fmod_.stream_play(fsound::kFreeChannel, a), 0);
    EXPECT_EQ(fmod_.stream_play(fsound::kFreeChannel, b), 1);
    EXPECT_EQ(fmod_.stream_play(fsound::kFreeChannel, c), -1);
    EXPECT_EQ(fmod_.get_error(), fsound::kErrChannelAlloc);
    // Naming a channel takes it even when it is busy, unlike kFreeChannel, which has just failed
    // for the same stream.
    EXPECT_EQ(fmod_.stream_play(1, c), 1);  // replaces b
    EXPECT_EQ(fmod_.set_pan(0, 0), 1);
    EXPECT_EQ(fmod_.set_pan(fsound::kAllChannels, 255), 1);
    EXPECT_EQ(fmod_.set_pan(2, 128), 0);
    // Pans run up to 255, accepted above for all channels at once; 256 is the first value refused,
    // even on a valid channel.
    EXPECT_EQ(fmod_.set_pan(0, 256), 0);
}

}  // namespace
}  // namespace vistrada
