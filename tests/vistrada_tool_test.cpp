// The vistrada command as a user runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>

#include "device/opengl_device.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tests/support/test_classes.h"
#include "effects/png_writer.h"
#include "tests/support/document_fixture.h"
#include "tests/support/raw_bytes.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::TempDir;
using Result = testing::ToolResult;

using testing::run_tool;

// Gives every test a sample document written by the tool's own sample command into a TempDir, so a
// test may overwrite or damage it. A failed assertion in SetUp keeps the test body from running.
class VistradaTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run_tool("sample " + sample_).status, 0); }
    // Must stay declared before sample_: members are initialised in declaration order, and sample_
    // takes its path from dir_.
    TempDir dir_;
    std::string sample_ = dir_.file("sample.vdoc");
};

TEST_F(VistradaTool, InfoPrintsTheTree) {
    const Result result = run_tool("info " + sample_);
    ASSERT_EQ(result.status, 0) << result.out;
    // The figures tie in with the JSON test: 0x00002710 is the 10000 in its class_id, and 16384
    // ticks in 8.000 s make 2048 ticks a second, the rate the render tests count with.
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
    // The tree is const, and nlohmann's const operator[] does not check an array index, so the
    // size is asserted before elements 2 and 3 are read.
    ASSERT_EQ(tree["files"].size(), 5u);
    EXPECT_EQ(tree["files"][2]["parent"], 0);
    EXPECT_EQ(tree["files"][3]["class"], "Scene");
    EXPECT_EQ(tree["files"][3]["info"], "160 x 120, 0 layers");
    const auto& composition = tree["composition"];
    EXPECT_EQ(composition["width"], 800);
    EXPECT_EQ(composition["bpm"], 120);
    EXPECT_EQ(composition["markers"][1]["name"], "drop");
    EXPECT_EQ(composition["layers"][0]["segment"]["keys"], nlohmann::json::array({0, 8192}));
    EXPECT_TRUE(composition["layers"][0]["effects"].is_array());
}

TEST_F(VistradaTool, BrokenDocumentsPrintTheReportAndExitWithTheStatus) {
    // This file ends right after the magic, so it gets past the format check and fails while
    // loading, with status 2. The two files without the magic are refused as the wrong format,
    // with status 6.
    testing::write_file(dir_.file("magic.vdoc"), testing::RawBytes().magic().bytes());
    testing::write_file(dir_.file("other.vdoc"), testing::RawBytes().text("not a document at all").bytes());
    testing::write_file(dir_.file("empty.vdoc"), {});
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    // The low statuses accompany the player's load errors. 64, like 65, 66, 73 and 74 in the tests
    // below, is the number sysexits.h gives to that kind of failure.
    const Case cases[] = {
        {"info " + dir_.file("magic.vdoc"), 2, "Load Error: Loading file failed."},
        {"info " + dir_.file("other.vdoc"), 6, "Load Error: File is in wrong format."},
        {"info " + dir_.file("empty.vdoc"), 6, "Load Error: File is in wrong format."},  // the magic is missing
        {"info " + dir_.file("missing.vdoc"), 3, "Load Error: Cannot open file for input."},
        {"info", 64, "vistrada info: command line: DOC is required"},
        {"info --bogus " + sample_, 64, "vistrada info: command line: The following argument was not expected: --bogus"},
        {"frobnicate", 64, "vistrada: command line: unknown command 'frobnicate'"},
    };
    for (const Case& c : cases) {
        const Result result = run_tool(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << c.arguments << "\n" << result.out;
    }
    // After the player's report, one line in the tool's style.
    const Result other = run_tool("info " + dir_.file("other.vdoc"));
    EXPECT_NE(other.out.find("vistrada info: cannot load '" + dir_.file("other.vdoc") +
                             "': not a Vistrada document (status 6)\n"),
              std::string::npos)
        << other.out;
}

// A document of the test fixtures, read through the test classes' module.
class VistradaToolWithTestClasses : public VistradaTool {
protected:
    void SetUp() override {
        VistradaTool::SetUp();
        // The module gets a folder of its own, so each test decides with --plugins whether the
        // document's classes can be found. Without the option, loading this document fails with
        // status 5.
        std::filesystem::create_directory(plugins_);
        std::filesystem::copy_file(TEST_CLASSES_PLUGIN, plugins_ / "test_classes_plugin.so");
        Document document;
        testing::fill_test_document(document);
        // The document is saved by the test process, which has the classes linked in, but it is
        // read by the tool in a separate process, which has to get them from the module.
        ASSERT_EQ(save_document_file(document_.c_str(), document), 0u);
    }
    // Puts the document and --plugins after the command. Options can therefore be part of the
    // command, as in "info --json", or be appended to the result, as in tool("eval") + " --ticks
    // 0".
    std::string tool(const std::string& command) { return command + " " + document_ + " --plugins " + plugins_.string(); }

    // The base class is constructed before these members, so dir_ already exists when they take
    // their paths from it.
    std::filesystem::path plugins_ = dir_.path() / "plugins";
    std::string document_ = dir_.file("animated.vdoc");
};

// Parses each line of the text as one JSON value; a last line without a newline counts too, and
// empty text gives no lines. An empty line or a message mixed into the output makes parse throw,
// which fails the calling test.
std::vector<nlohmann::json> json_lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Without a final newline, end is npos and the count is far larger than the text; substr
        // then stops at the end of the text.
        lines.push_back(nlohmann::json::parse(text.substr(start, end - start)));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST_F(VistradaToolWithTestClasses, EvalPrintsEveryParameterAtEveryTick) {
    const Result result = run_tool(tool("eval") + " --ticks 0,100,150 --effect 0:0");
    ASSERT_EQ(result.status, 0) << result.out;
    const auto lines = json_lines(result.out);
    ASSERT_EQ(lines.size(), 3u * 7u) << "three ticks, seven parameters";
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"tick": 0, "layer": 0, "effect": 0, "gizmo": "Transform",
                                                 "parameter": "Position", "type": 3, "value": [0, 0]})"));
    const auto& at_100 = lines[7];
    EXPECT_EQ(at_100["tick"], 100);
    EXPECT_EQ(at_100["value"], nlohmann::json::parse("[10, 5]")) << "the second key's value";
    // "Mode": held 2, then 0 from tick 50.
    EXPECT_EQ(lines[4]["value"], 2);
    EXPECT_EQ(lines[7 + 4]["value"], 0);
    EXPECT_EQ(lines[5]["value"], "hello");
    // "Source": file keys 0 -> file 1, 120 -> file 2 with offset 30 and scale 0.5.
    EXPECT_EQ(lines[6]["value"], nlohmann::json::parse(R"({"file": 1, "time": 0})"));
    EXPECT_EQ(lines[14 + 6]["value"], nlohmann::json::parse(R"({"file": 2, "time": 30})"));
}

TEST_F(VistradaToolWithTestClasses, InfoJsonShowsGizmosParametersAndKeys) {
    const Result result = run_tool(tool("info --json"));
    ASSERT_EQ(result.status, 0) << result.out;
    const auto tree = nlohmann::json::parse(result.out);
    const auto& effect = tree["composition"]["layers"][0]["effects"][0];
    ASSERT_EQ(effect["gizmos"].size(), 2u);
    const auto& position = effect["gizmos"][0]["parameters"][0];
    EXPECT_EQ(position["name"], "Position");
    EXPECT_EQ(position["controller"]["after"], 3);
    ASSERT_EQ(position["controller"]["keys"].size(), 4u);
    // These comparisons are exact. That works because -3.5, 2.25, 0.125 and 0.5 all have exact
    // binary forms, so saving, loading and printing need not round them; a value such as 0.1 could
    // differ in its last digits.
    EXPECT_EQ(position["controller"]["keys"][2]["values"], nlohmann::json::parse("[-3.5, 2.25]"));
    EXPECT_EQ(position["controller"]["keys"][2]["bias"], 0.125);
    const auto& mode = effect["gizmos"][1]["parameters"][1];
    EXPECT_EQ(mode["labels"][2], nlohmann::json::parse(R"({"value": 2, "text": "Auto"})"));
    const auto& source = effect["gizmos"][1]["parameters"][3];
    EXPECT_EQ(source["controller"]["keys"][1]["file"], 2);
    EXPECT_EQ(source["controller"]["keys"][1]["scale"], 0.5);
    EXPECT_EQ(source["value"]["file"], 1);
}

TEST_F(VistradaToolWithTestClasses, EvalRefusesBadArguments) {
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    // The last case leaves out --plugins, so the command line is accepted and the load fails
    // instead. "Propably" is matched as the player's report spells it, so correcting it here would
    // break the test.
    const Case cases[] = {
        {tool("eval"), 64, "--ticks is required"},
        {tool("eval") + " --ticks 0:10:0", 64, "does not lead from A to B"},
        {tool("eval") + " --ticks 1 --effect 5", 64, "LAYER:EFFECT"},
        {tool("eval") + " --ticks 1 --effect 9:0", 64, "has no effect 9:0"},
        {"eval " + document_ + " --ticks 1", 5, "Propably missing DLL."},
    };
    for (const Case& c : cases) {
        const Result result = run_tool(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << c.arguments << "\n" << result.out;
    }
}

// Two quads: red on the left for the first second, green on the right from
// tick 1024 on, on a 40 x 30 document with a grey background.
void write_quad_document(const std::string& path) {
    // The function returns void because ASSERT_EQ needs that. A failed save ends only this
    // function, not the test that called it.
    Document document;
    document.devices->add(new OpenGLDeviceC());
    Composition& composition = *document.composition;
    composition.set_layout_size(40, 30);
    composition.set_length(4096);
    composition.set_background_color({0.5f, 0.5f, 0.5f, 1});
    auto* layer = new Layer(&composition);
    layer->get_timesegment()->add_key(0);
    layer->get_timesegment()->add_key(4096);
    auto* red = new testing::QuadEffect();
    red->rect = {{0, 0}, {20, 30}};
    // Only the other two channels are cleared; the red one keeps the value a new QuadEffect has,
    // which the render test expects to see as 255. The green quad is made the same way.
    red->colour[1] = red->colour[2] = 0;
    // The two keys bound the span in which an effect is drawn. Red covers ticks 0 to 2048 and
    // green 1024 to 4096, so tick 100 shows red alone, tick 1536 both and tick 3000 green alone.
    red->get_timesegment()->add_key(0);
    red->get_timesegment()->add_key(2048);
    auto* green = new testing::QuadEffect();
    green->rect = {{20, 0}, {40, 30}};
    green->colour[0] = green->colour[2] = 0;
    green->get_timesegment()->add_key(1024);
    green->get_timesegment()->add_key(4096);
    layer->append_effect(red);
    layer->append_effect(green);
    composition.append_layer(layer);
    ASSERT_EQ(save_document_file(path.c_str(), document), 0u);
}

// Pixels are stored row by row from the top, three bytes each: in a picture 40 wide, at(35, 5)
// starts at byte (5 * 40 + 35) * 3 = 705. The coordinates must lie inside the picture, as the
// vector's operator[] does not check them. Returning ints lets gtest print a wrong colour as
// numbers.
struct Picture {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::array<int, 3> at(int x, int y_top) const {
        const size_t i = (size_t(y_top) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Uses EXPECT_TRUE because the ASSERT macros do not compile in a function that returns a value.
// After a failed read the caller therefore goes on, and should check the size before it reads
// pixels.
Picture read_picture(const std::string& path) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(tools::read_png_rgb(path, picture.rgb, picture.width, picture.height, error)) << error;
    return picture;
}

TEST_F(VistradaToolWithTestClasses, RenderDrawsFramesAsThePlayerWould) {
    const std::string quads = dir_.file("quads.vdoc");
    write_quad_document(quads);
    const std::string plugins = " --plugins " + plugins_.string();
    // The background of 0.5 is 127.5 on the scale of 255 and is expected as 128 in the picture.
    constexpr std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, grey{128, 128, 128};

    ASSERT_EQ(run_tool("render " + quads + " --tick 100 -o " + dir_.file("early.png") + plugins).status, 0);
    const Picture early = read_picture(dir_.file("early.png"));
    ASSERT_EQ(early.width, 40);
    ASSERT_EQ(early.height, 30);
    EXPECT_EQ(early.at(5, 5), red);
    EXPECT_EQ(early.at(35, 5), grey) << "the green quad starts at tick 1024";

    // 0.75 s at 2048 ticks per second is tick 1536: both quads.
    ASSERT_EQ(run_tool("render " + quads + " --time 0.75 -o " + dir_.file("both.png") + plugins).status, 0);
    const Picture both = read_picture(dir_.file("both.png"));
    EXPECT_EQ(both.at(5, 25), red);
    EXPECT_EQ(both.at(35, 25), green);

    // A window twice as wide letterboxes the document.
    ASSERT_EQ(run_tool("render " + quads + " --tick 3000 --size 80x30 -o " + dir_.file("wide.png") + plugins).status,
              0);
    // The document keeps its scale, so 40 of the 80 columns are left over, 20 on each side. Column
    // 5 is in the left bar; column 50 is the document's column 30, inside the green quad, which
    // starts at 20.
    const Picture wide = read_picture(dir_.file("wide.png"));
    ASSERT_EQ(wide.width, 80);
    EXPECT_EQ(wide.at(5, 5), (std::array<int, 3>{128, 128, 128})) << "the cleared bar";
    EXPECT_EQ(wide.at(50, 5), green);

    // The range includes its end: ticks 0, 1000, 2000 and 3000 make four frames, numbered by
    // position and not by tick. The last one lies past red's end at 2048, so its left half is
    // background. Here -o names a folder, which the test does not create beforehand.
    const Result sequence = run_tool("render " + quads + " --frames 0:3000:1000 -o " + dir_.file("seq") + plugins);
    ASSERT_EQ(sequence.status, 0) << sequence.out;
    for (const char* name : {"frame_000000.png", "frame_000001.png", "frame_000002.png", "frame_000003.png"})
        EXPECT_TRUE(std::filesystem::exists(dir_.path() / "seq" / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "seq" / "frame_000004.png"));
    EXPECT_EQ(read_picture((dir_.path() / "seq" / "frame_000003.png").string()).at(5, 5), grey);
}

// No file may be written at all (a full disk): the first frame fails with
// the reason, and no empty or partial PNG is left behind.
TEST_F(VistradaToolWithTestClasses, FramesThatCannotBeWrittenLeaveNothing) {
    const std::string quads = dir_.file("quads.vdoc");
    write_quad_document(quads);
    const std::string frames = dir_.file("frames");
    // ulimit -f 0 makes any write that would grow a file fail. Such a write also raises SIGXFSZ,
    // which kills a process by default; the empty trap ignores the signal, and the tool inherits
    // that, so it sees the error "File too large" and can report it.
    const Result full = testing::run_tool("sh -c \"trap '' XFSZ; ulimit -f 0; " + std::string(VISTRADA_TOOL) +
                                              " render " + quads + " --frames 0:3000:1000 -o " + frames +
                                              " --plugins " + plugins_.string() + "\"",
                                          "");
    EXPECT_EQ(full.status, 74) << full.out;
    EXPECT_NE(full.out.find("vistrada render: cannot write '" + frames + "/frame_000000.png': File too large"),
              std::string::npos)
        << full.out;
    // is_empty throws for a path that does not exist, so this also requires that the tool created
    // the folder before its first frame failed.
    EXPECT_TRUE(std::filesystem::is_empty(frames)) << "no 0-byte or partial frames";
}

TEST_F(VistradaToolWithTestClasses, RenderBenchAndPlayRefuseBadArguments) {
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    // Names such as x.png are relative, so a case that was wrongly accepted would leave its
    // picture in the directory the tests run in. nan, inf and 1e30 are all values a double can
    // hold, so they need checks beyond parsing: 1e30 s at 2048 ticks a second would not fit even a
    // 64-bit count.
    const Case cases[] = {
        {tool("render") + " -o x.png", 64, "give one of --tick, --time or --frames"},
        {tool("render") + " --tick 1 --time 2 -o x.png", 64, "give one of"},
        {tool("render") + " --tick 1", 64, "where to?"},
        {tool("render") + " --tick 1 --size 0x5 -o x.png", 64, "--size: 0x5 is outside 1x1 to 8192x8192"},
        {tool("render") + " --frames 10 -o out", 64, "FROM:TO:STEP"},
        {tool("render") + " --tick 1 -o /no/such/dir/x.png", 73, "cannot create '/no/such/dir/x.png'"},
        {tool("bench") + " --frames 0", 64, "--frames: Value 0 not in range 1 to 1000000"},
        {tool("render") + " --time nan -o x.png", 64, "--time: 'nan' is not a number of seconds"},
        {tool("render") + " --time inf -o x.png", 64, "--time: 'inf' is not a number of seconds"},
        {tool("render") + " --time 1e30 -o x.png", 64, "--time: 1e30 s is beyond the player's clock"},
        {tool("render") + " --tick 0 --size 16384x16384 -o x.png", 64, "16384x16384 is outside 1x1 to 8192x8192"},
        {tool("bench") + " --size 9000x10", 64, "9000x10 is outside 1x1 to 8192x8192"},
        {tool("play") + " --start 0:1", 64, "--start: '0:1' is not BAR:BEAT"},
        {tool("play") + " --start soon", 64, "--start: 'soon' is not a time"},
    };
    for (const Case& c : cases) {
        const Result result = run_tool(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << c.arguments << "\n" << result.out;
    }
}

TEST_F(VistradaToolWithTestClasses, LayoutsBeyondTheLargestFrameNeedASize) {
    Document document;
    testing::fill_test_document(document);
    // Only the width passes the limit of 8192. The size comes from the document and not from an
    // option, so the status is 65, where --size 9000x10 gives 64.
    document.composition->set_layout_size(9000, 30);
    ASSERT_EQ(save_document_file(dir_.file("wide.vdoc").c_str(), document), 0u);
    const std::string wide = dir_.file("wide.vdoc") + " --plugins " + plugins_.string();
    const Result refused = run_tool("render " + wide + " --tick 0 -o " + dir_.file("x.png"));
    EXPECT_EQ(refused.status, 65);
    EXPECT_NE(refused.out.find("vistrada render: cannot draw a 9000x30 layout: frames are 1x1 to 8192x8192; give "
                               "--size WxH"),
              std::string::npos)
        << refused.out;
    // The limit applies to the frame and not to the layout, so the same document renders once a
    // smaller size is given.
    EXPECT_EQ(run_tool("render " + wide + " --tick 0 --size 90x30 -o " + dir_.file("x.png")).status, 0);
}

TEST_F(VistradaToolWithTestClasses, BenchPrintsItsFigures) {
    const Result result = run_tool(tool("bench") + " --frames 5 --size 64x48");
    ASSERT_EQ(result.status, 0) << result.out;
    // Only fixed words and the requested count and size are compared, as the measured speeds
    // differ from run to run.
    EXPECT_NE(result.out.find("5 frames at 64x48"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("document"), std::string::npos);
    EXPECT_NE(result.out.find("empty"), std::string::npos);
    EXPECT_NE(result.out.find("fps"), std::string::npos);
}

TEST_F(VistradaTool, HelpListsTheCommands) {
    const Result overview = run_tool("--help");
    EXPECT_EQ(overview.status, 0);
    EXPECT_NE(overview.out.find("info"), std::string::npos);
    const Result info_help = run_tool("info --help");
    EXPECT_EQ(info_help.status, 0);
    // Help takes precedence over the missing DOC: "info" alone exits with 64, "info --help" with
    // 0.
    EXPECT_NE(info_help.out.find("usage: vistrada info DOC [--json] [--plugins DIR]"), std::string::npos);
}

// The sample with its first scene named in Windows-1252 ("W\xE9rm", as a
// French Windows stores "Wérm").
void rename_warm(const std::string& path, const std::string& bytes) {
    // The name is overwritten in place, so the file keeps its size and all its other bytes. The
    // replacement must therefore be four bytes long, like "Warm"; a longer one would run into the
    // data behind the name. Only the first match is changed.
    auto data = testing::read_file(path);
    const std::string text(data.begin(), data.end());
    const size_t at = text.find("Warm");
    ASSERT_NE(at, std::string::npos);
    std::copy(bytes.begin(), bytes.end(), data.begin() + std::ptrdiff_t(at));
    testing::write_file(path, data);
}

TEST_F(VistradaTool, WindowsNamesAreReadAsWindows1252AndBuildBackTheSameBytes) {
    rename_warm(sample_, "W\xE9rm");
    const Result info = run_tool("info --json " + sample_);
    ASSERT_EQ(info.status, 0) << info.out;
    // The single byte E9 has to come out as the two UTF-8 bytes C3 A9. Passed through unchanged it
    // would be invalid UTF-8, and parse would throw.
    EXPECT_EQ(nlohmann::json::parse(info.out)["files"][3]["name"], "W\u00E9rm");
    const Result text = run_tool("info " + sample_);
    EXPECT_NE(text.out.find("\"W\u00E9rm\""), std::string::npos) << text.out;

    const Result unpacked = run_tool("unpack " + sample_ + " " + dir_.file("unpacked"));
    ASSERT_EQ(unpacked.status, 0) << unpacked.out;
    EXPECT_NE(unpacked.out.find("builds back the same document"), std::string::npos) << unpacked.out;
    const Result built = run_tool("build " + dir_.file("unpacked") + " -o " + dir_.file("again.vdoc"));
    ASSERT_EQ(built.status, 0) << built.out;
    // Comparing whole files shows that the name went back to the single byte E9 and that nothing
    // else changed on the way through the unpacked folder.
    EXPECT_EQ(testing::read_file(dir_.file("again.vdoc")), testing::read_file(sample_));
}

TEST_F(VistradaTool, ControlCharactersInNamesAreEscapedInText) {
    // These four bytes are the terminal sequence that clears the screen, so printing the name as
    // stored would wipe the user's output. The text form must show the escape byte as the four
    // characters \x1B.
    rename_warm(sample_, "\x1B[2J");
    const Result text = run_tool("info " + sample_);
    ASSERT_EQ(text.status, 0) << text.out;
    EXPECT_NE(text.out.find("\"\\x1B[2J\""), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('\x1B'), std::string::npos) << "no raw escape reaches the terminal";
    const Result json = run_tool("info --json " + sample_);
    // Parsing undoes the JSON escape, so the original byte is back in the name. The parser rejects
    // raw control characters inside strings, so a successful parse also shows that the output had
    // escaped it.
    EXPECT_EQ(nlohmann::json::parse(json.out)["files"][3]["name"], "\x1B[2J") << "JSON escapes it itself";
}

TEST_F(VistradaTool, WritersWriteThroughDevicesAndLinks) {
    // Writing a temporary file and renaming it over the target would turn a device or a link into
    // a regular file. This test holds the tool to writing through both.
    const Result to_null = run_tool("sample /dev/null");
    EXPECT_EQ(to_null.status, 0) << to_null.out;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null")) << "never replaced by a regular file";

    // The link dangles at first, and its relative target is resolved from the link's own folder,
    // so the tool has to create target.vdoc beside it. The comparison below also relies on sample
    // writing the same bytes on every run.
    std::filesystem::create_symlink("target.vdoc", dir_.path() / "link.vdoc");
    ASSERT_EQ(run_tool("sample " + dir_.file("link.vdoc")).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link.vdoc"));
    EXPECT_EQ(testing::read_file(dir_.file("target.vdoc")), testing::read_file(sample_));
}

TEST_F(VistradaTool, OutputsThatCannotBeWrittenFailWithTheReason) {
    testing::write_file(dir_.file("kept.vdoc"), {'o', 'l', 'd'});
    struct Case {
        std::string arguments;
        int status;
        const char* says;  // null: stderr goes to the full device too
    };
    // /dev/full opens normally and fails each write with "No space left on device", hence 74; a
    // path that cannot be created as a file gives 73. Buffered output may meet the error only when
    // it is flushed, so a command has to check for it after its last line as well.
    const Case cases[] = {
        {"sample /dev/full", 74, "vistrada sample: cannot write '/dev/full': No space left on device"},
        {"render " + sample_ + " --tick 0 -o /dev/full", 74, "vistrada render: cannot write '/dev/full'"},
        {"sample " + dir_.file("no/folder/x.vdoc"), 73, "cannot create"},
        {"sample " + dir_.path().string(), 73, "a folder is there"},
        {"info --json " + sample_ + " > /dev/full", 74, nullptr},
        {"info " + sample_ + " > /dev/full", 74, nullptr},
    };
    for (const Case& c : cases) {
        const Result result = run_tool(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.out;
        if (c.says) {
            EXPECT_NE(result.out.find(c.says), std::string::npos) << c.arguments << "\n" << result.out;
        }
    }
    EXPECT_EQ(testing::read_file(dir_.file("kept.vdoc")), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(VistradaToolWithTestClasses, ReportsToAFullDiskFail) {
    for (const std::string& report : {tool("eval") + " --ticks 0:100:1", tool("info --json")}) {
        const Result result = run_tool(report + " > /dev/full");
        EXPECT_EQ(result.status, 74) << report;
    }
    // stderr to the pipe, stdout to the full device.
    const Result said =
        testing::run_tool("sh -c '" + std::string(VISTRADA_TOOL) + " " + tool("eval") + " --ticks 0 2>&1 >/dev/full'", "");
    // The shell applies redirections from left to right: stderr takes over the pipe first, and
    // then only stdout moves to /dev/full. In the other order both would go to the full device and
    // the message would be lost.
    EXPECT_EQ(said.status, 74);
    EXPECT_NE(said.out.find("vistrada eval: cannot write the output: No space left on device"), std::string::npos)
        << said.out;
}

TEST_F(VistradaToolWithTestClasses, EvalBoundsItsOutput) {
    // Seven parameters in effect 0:0: 201 ticks make 1407 lines.
    const Result refused = run_tool(tool("eval") + " --effect 0:0 --ticks 0:200:1 --max-lines 1000");
    EXPECT_EQ(refused.status, 64);
    EXPECT_NE(refused.out.find("201 ticks x 7 parameters make 1407 lines, more than --max-lines 1000"),
              std::string::npos)
        << refused.out;
    // The number of lines follows from ticks times parameters before any value is printed, so a
    // refused run must not leave part of a list behind.
    EXPECT_EQ(refused.out.find("\"tick\""), std::string::npos) << "nothing printed";
    // The limit is inclusive: exactly 1407 lines are allowed.
    const Result allowed = run_tool(tool("eval") + " --effect 0:0 --ticks 0:200:1 --max-lines 1407");
    EXPECT_EQ(allowed.status, 0);
    EXPECT_EQ(json_lines(allowed.out).size(), 1407u);
}

TEST_F(VistradaToolWithTestClasses, PluginProblemsAndMissingClassesAreExplained) {
    const Result missing_folder = run_tool("info " + document_ + " --plugins " + dir_.file("nowhere"));
    // A --plugins folder that does not exist stops the command, whereas a broken module inside an
    // existing folder, tested next, is only reported.
    EXPECT_EQ(missing_folder.status, 66);
    EXPECT_NE(missing_folder.out.find("vistrada info: --plugins '" + dir_.file("nowhere") + "': no such folder"),
              std::string::npos)
        << missing_folder.out;

    // Two bytes cannot be a shared library, so the loader rejects the file. The good module beside
    // it still provides the document's classes, which is why info goes on and exits with 0.
    testing::write_file((plugins_ / "broken.so").string(), {'n', 'o'});
    const Result broken = run_tool(tool("info"));
    EXPECT_EQ(broken.status, 0) << broken.out;
    EXPECT_NE(broken.out.find("vistrada info: a plug-in module did not load: " + (plugins_ / "broken.so").string() +
                              ": file too short"),
              std::string::npos)
        << broken.out;

    // The document's classes live in the module beside it, not loaded.
    std::filesystem::copy_file(TEST_CLASSES_PLUGIN, dir_.path() / "test_classes_plugin.so");
    const Result without = run_tool("info " + document_);
    EXPECT_EQ(without.status, 5);
    EXPECT_NE(without.out.find("Propably missing DLL."), std::string::npos) << "the player's report stays";
    EXPECT_NE(without.out.find("vistrada info: no loaded module provides \""), std::string::npos) << without.out;
    EXPECT_NE(without.out.find("--plugins DIR loads the modules (*.so) of DIR (beside the document: "
                               "test_classes_plugin.so)"),
              std::string::npos)
        << without.out;
}

// Every command's usage line names every option its help lists, and the help
// ends with the exit status table.
TEST_F(VistradaTool, EveryCommandsUsageListsItsOptions) {
    // The list is kept by hand, so a new command is checked only after it has been added here.
    for (const char* command : {"info", "import", "bench", "build", "eval", "music", "play", "render", "unpack",
                                "sample", "scene info", "scene dump", "scene resave"}) {
        SCOPED_TRACE(command);
        const Result help = run_tool(std::string(command) + " --help");
        ASSERT_EQ(help.status, 0);
        // The usage text runs to the first blank line, so a usage that wraps over several lines is
        // searched as a whole.
        const size_t usage_end = help.out.find("\n\n");
        ASSERT_EQ(help.out.rfind("usage: vistrada " + std::string(command), 0), 0u) << help.out;
        const std::string usage = help.out.substr(0, usage_end);
        const size_t options = help.out.find("\nOptions:\n");
        ASSERT_NE(options, std::string::npos);
        // The 10 skips "\nOptions:\n" itself. The loop then stops at the first line that is not
        // indented by two spaces, which ends the option list.
        std::istringstream lines(help.out.substr(options + 10));
        for (std::string line; std::getline(lines, line) && line.starts_with("  ");) {
            // Lines indented by three or more spaces continue a description and name no option.
            // The help option is exempt from appearing in the usage.
            if (line.starts_with("  -h,--help") || line.starts_with("   ")) continue;
            // Cuts out the word after the indent, then keeps what stands before a comma: "
            // -o,--out FILE" gives "-o,--out" and then "-o". An option with a short form must
            // therefore appear in the usage by the form its help lists first.
            std::string name = line.substr(2, line.find_first_of(" ", 2) - 2);
            if (name.find(',') != std::string::npos) name = name.substr(0, name.find(','));
            EXPECT_NE(usage.find(name), std::string::npos) << name << " missing from\n" << usage;
        }
        EXPECT_NE(help.out.find("  64          the command line is wrong"), std::string::npos);
    }
    const Result overview = run_tool("--help");
    EXPECT_NE(overview.out.find("Exit statuses:"), std::string::npos);
}

}  // namespace
}  // namespace vistrada
