// `vistrada music`: plays a file to its end with the dummy audio driver and
// prints the clock; usage errors exit 64.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/mp3_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

// Starts `vistrada music` through the shell and checks the exit status and the combined output.
// Settings reach the child through the environment, so the scoped variables must be set before
// run_tool is called and live until it returns. The failing runs show that different causes give
// different statuses, and that the arguments are checked before a file is touched.
struct ToolRun {
    int status;
    std::string output;
};

ToolRun run_tool(const std::string& arguments) {
    const std::string line = std::string(VISTRADA_TOOL) + " music " + arguments + " 2>&1";
    std::FILE* pipe = popen(line.c_str(), "r");
    // Status -1 stands for a run that did not start or did not exit normally, which matches none
    // of the expected codes.
    ToolRun run{-1, ""};
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(MusicCommand, PlaysAFileToItsEnd) {
    testing::TempDir dir;
    testing::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    testing::ScopedEnv log("VISTRADA_SOUND_LOG", dir.file("stubs.txt"));
    testing::write_file(dir.file("tone.mp3"), testing::make_mp3({44100, 2, 0.6, 440.0, false, 128, ""}));
    const ToolRun played = run_tool(dir.file("tone.mp3"));
    EXPECT_EQ(played.status, 0) << played.output;
    // The tone is made 0.6 s long, hence exactly 600 ms.
    EXPECT_NE(played.output.find("played 600 ms"), std::string::npos) << played.output;
    const std::vector<uint8_t> calls = testing::read_file(dir.file("stubs.txt"));
    // The call log shows that the position came from the sound stream and not from the counter
    // clock.
    EXPECT_NE(std::string(calls.begin(), calls.end()).find("Called: FSOUND_Stream_GetTime("), std::string::npos);
}

TEST(MusicCommand, ReportsWhatItCannotPlay) {
    testing::TempDir dir;
    testing::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    testing::ScopedEnv log("VISTRADA_SOUND_LOG", dir.file("stubs.txt"));
    testing::write_file(dir.file("text.mp3"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(run_tool(dir.file("text.mp3")).status, 65) << "not an MP3 stream";
    EXPECT_EQ(run_tool(dir.file("missing.mp3")).status, 66);
    // The same text file gave 65 above; 69 here means that the missing module is noticed before
    // the data is judged.
    EXPECT_EQ(run_tool(dir.file("text.mp3") + " --module " + dir.file("none.so")).status, 69);
    EXPECT_EQ(run_tool("").status, 64);
    // Neither file exists, yet the status is 64 and not 66, because the argument count is checked
    // first.
    EXPECT_EQ(run_tool("a.mp3 b.mp3").status, 64);
    EXPECT_EQ(run_tool("a.mp3 --seconds soon").status, 64);
    EXPECT_EQ(run_tool("a.mp3 --seconds 0").status, 64) << "to play to the end, leave --seconds out";
}

}  // namespace
}  // namespace vistrada
