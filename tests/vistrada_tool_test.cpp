// The vistrada command as a user runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "tests/support/raw_bytes.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::TempDir;
using Result = testing::ToolResult;

Result run_tool(const std::string& arguments) { return testing::run_tool(VISTRADA_TOOL, arguments); }

class VistradaTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_tool("sample " + sample_).status, 0); }
    TempDir dir_;
    std::string sample_ = dir_.file("sample.vdoc");
};

TEST_F(VistradaTool, InfoPrintsTheTree) {
    const Result result = run_tool("info " + sample_);
    ASSERT_EQ(result.status, 0) << result.out;
    for (const char* expected :
         {"Music: music.mp3", "Device driver: OpenGL Device Driver (0x00000000, 0x00002710)",
          "[2] folder \"logos\", parent 0", "Composition \"Main Scene\"", "length 16384 ticks (8.000 s)",
          "8192 \"drop\"", "Layer 1 \"Background\", flags 0x14, segment offset 0, keys [0, 16384]"})
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
}

TEST_F(VistradaTool, InfoJsonFollowsTheSchema) {
    const Result result = run_tool("info --json " + sample_);
    ASSERT_EQ(result.status, 0) << result.out;
    const auto tree = nlohmann::json::parse(result.out);
    EXPECT_EQ(tree["music"], "music.mp3");
    EXPECT_EQ(tree["device"]["class_id"], nlohmann::json::array({0, 10000}));
    EXPECT_EQ(tree["files"].size(), 3u);
    EXPECT_EQ(tree["files"][2]["parent"], 0);
    const auto& composition = tree["composition"];
    EXPECT_EQ(composition["width"], 800);
    EXPECT_EQ(composition["bpm"], 120);
    EXPECT_EQ(composition["markers"][1]["name"], "drop");
    EXPECT_EQ(composition["layers"][0]["segment"]["keys"], nlohmann::json::array({0, 8192}));
    EXPECT_TRUE(composition["layers"][0]["effects"].is_array());
}

TEST_F(VistradaTool, BrokenDocumentsPrintTheReportAndExitWithTheStatus) {
    testing::write_file(dir_.file("magic.vdoc"), testing::RawBytes().magic().bytes());
    testing::write_file(dir_.file("other.vdoc"), testing::RawBytes().text("not a document at all").bytes());
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"info " + dir_.file("magic.vdoc"), 2, "Load Error: Loading file failed."},
        {"info " + dir_.file("other.vdoc"), 6, "Load Error: File is in wrong format."},
        {"info " + dir_.file("missing.vdoc"), 3, "Load Error: Cannot open file for input."},
        {"info", 64, "which document?"},
        {"info --bogus " + sample_, 64, "unknown option '--bogus'"},
        {"frobnicate", 64, "unknown command 'frobnicate'"},
    };
    for (const Case& c : cases) {
        const Result result = run_tool(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << c.arguments << "\n" << result.out;
    }
}

TEST_F(VistradaTool, HelpListsTheCommands) {
    const Result overview = run_tool("--help");
    EXPECT_EQ(overview.status, 0);
    EXPECT_NE(overview.out.find("info"), std::string::npos);
    const Result info_help = run_tool("info --help");
    EXPECT_EQ(info_help.status, 0);
    EXPECT_NE(info_help.out.find("usage: vistrada info DOC [--json]"), std::string::npos);
}

}  // namespace
}  // namespace vistrada
