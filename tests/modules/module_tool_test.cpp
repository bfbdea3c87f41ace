// The vistrada command with the effect modules: `--plugins` makes documents
// that use them readable, drawable and measurable.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "tests/modules/module_fixture.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::TempDir;

// Runs the vistrada tool as a child process and judges it by its exit status and by what it prints
// or writes. The suite setup first runs the sample writer on the module directory, and the tests
// then pass those documents to `info`, `render` and `bench`. Both programs go through run(), whose
// status stays -1 unless the child was started and exited normally.
struct Result {
    int status = -1;
    std::string out;
};

// Runs a program with stderr folded into stdout.
Result run(const std::string& program, const std::string& arguments) {
    Result result;
    const std::string command = program + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), got);
    const int raw = pclose(pipe);
    // pclose gives a wait status, not an exit code, so it has to be unpacked. An end by signal
    // becomes -1 and cannot pass for success.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// The samples are written once and shared by the tests through the static dir_. Tests only read
// them; rendered pictures go to a directory of their own.
class ModuleSamples : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        const Result made = run(MODULE_SAMPLES, std::string(testing::module_directory()) + " " + dir_->path().string());
        ASSERT_EQ(made.status, 0) << made.out;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string sample(const char* name) { return dir_->file(name); }
    static std::string plugins() { return std::string(" --plugins ") + testing::module_directory(); }

private:
    static TempDir* dir_;
};
TempDir* ModuleSamples::dir_ = nullptr;

TEST_F(ModuleSamples, InfoNamesTheModuleClasses) {
    const Result plasma = run(VISTRADA_TOOL, "info " + sample("plasma.vdoc") + plugins());
    ASSERT_EQ(plasma.status, 0) << plasma.out;
    EXPECT_NE(plasma.out.find("Plasma Effect"), std::string::npos) << plasma.out;
    const Result video = run(VISTRADA_TOOL, "info " + sample("video.vdoc") + plugins());
    ASSERT_EQ(video.status, 0) << video.out;
    // The numbers agree with each other: 100 frames at 25 per second last 4.00 s.
    EXPECT_NE(video.out.find("mpeg4 320x240 | 100 frames, 25.00 fps, 4.00s"), std::string::npos) << video.out;

    // The missing class must be named in the output too, because a nonzero status alone would also
    // come from a tool that did not start.
    const Result without = run(VISTRADA_TOOL, "info " + sample("blur.vdoc"));
    EXPECT_NE(without.status, 0) << "the blur class is missing without the modules";
    EXPECT_NE(without.out.find("Blur (0xc7826fd6, 0x4ab048d8)"), std::string::npos) << without.out;
}

TEST_F(ModuleSamples, RenderDrawsThem) {
    TempDir out;
    for (const char* name : {"plasma.vdoc", "blur.vdoc", "video.vdoc"}) {
        const std::string png = out.file(std::string(name) + ".png");
        const Result result = run(VISTRADA_TOOL, "render " + sample(name) + " --time 2 --size 200x150 -o " + png + plugins());
        ASSERT_EQ(result.status, 0) << name << "\n" << result.out;
        // file_size throws when there is no file, so a render that exits with 0 but writes nothing
        // fails here as well.
        EXPECT_GT(std::filesystem::file_size(png), 1000u) << name;
    }
}

TEST_F(ModuleSamples, BenchMeasuresThem) {
    const Result result = run(VISTRADA_TOOL, "bench " + sample("blur.vdoc") + " --frames 3 --size 200x150" + plugins());
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("fps"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace vistrada
