// `vistrada scene` as a user runs it, on scene files our writer made.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "scene/core/kyr_stream.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/effect_scene.h"
#include "tests/support/run_tool.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::TempDir;
using Result = testing::ToolResult;

// Runs the command-line tool and returns its exit status with the output it printed, which is all
// the tests have to judge by besides the files the tool leaves behind. The fixture saves a sample
// scene before a test starts. Tests then read that file, overwrite it, or save another scene
// beside it in the same temporary directory. Text output is matched by substrings, while JSON
// output is parsed and followed through the object indices it contains. Error messages are looked
// for in the same captured text as normal output.
Result RunTool(const std::string& arguments) { return testing::run_tool(VISTRADA_TOOL, arguments); }

class SceneTool : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test may overwrite the sample without
    // disturbing the next one. A failed ASSERT here also skips the test body, which would
    // otherwise run the tool on a file that was not saved.
    void SetUp() override {
        KyrStream stream;
        testing::FillSampleStream(stream, false);
        ASSERT_TRUE(stream.SaveFile(scene_.c_str()));
    }
    // Must stay declared before scene_, whose initialiser calls dir_.file(): members are
    // initialised in the order of declaration.
    TempDir dir_;
    std::string scene_ = dir_.file("sample.scene");
};

TEST_F(SceneTool, InfoSummarisesTheScene) {
    const Result result = RunTool("scene info " + scene_);
    ASSERT_EQ(result.status, 0) << result.out;
    // The runs of spaces are part of the match, so the column in which the class counts stand is
    // fixed too. For memory and disk just the labels are checked, not the sizes.
    for (const char* expected : {"Version: 1.06", "Top-level objects: 2", "  [0] KyrNode \"root\"",
                                 "  [1] KyrScreenPolygon", "Objects: 23", "KyrTriMesh                       2",
                                 "KyrSmartVector3fDataContainer    4", "Memory: ", "Disk: "})
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
}

TEST_F(SceneTool, InfoJsonListsEveryObjectWithItsReferences) {
    const Result result = RunTool("scene info --json " + scene_);
    ASSERT_EQ(result.status, 0) << result.out;
    const auto tree = nlohmann::json::parse(result.out);
    EXPECT_EQ(tree["version"]["minor"], 6);
    const auto& objects = tree["objects"];
    ASSERT_EQ(objects.size(), 23u);
    EXPECT_EQ(objects[0]["class"], "KyrNode");
    EXPECT_EQ(objects[0]["name"], "root");
    EXPECT_EQ(objects[1]["name"], "group");
    EXPECT_EQ(objects[0]["references"][0], 1);  // the group is the root's first child
    // Entries of "top_level" and "references" are positions in "objects". The walk goes from the
    // second top-level entry to the polygon, then through the polygon's first reference to the
    // cube.
    const int polygon = tree["top_level"][1];
    EXPECT_EQ(objects[size_t(polygon)]["class"], "KyrScreenPolygon");
    const int cube = objects[size_t(polygon)]["references"][0];
    EXPECT_EQ(objects[size_t(cube)]["name"], "cube");
    // An object's name may be null or a string; this line accepts both.
    EXPECT_TRUE(objects[2]["name"].is_null() || objects[2]["name"].is_string());
    EXPECT_GT(tree["disk"].get<int>(), 0);
    EXPECT_EQ(tree["counts"]["KyrNode"], 4);
}

// Render states, textures, images, cameras and lights list their fields:
// enumerations by name, colours and vectors as arrays, held objects as
// indices.
TEST_F(SceneTool, InfoJsonShowsTheFieldsOfStatesCamerasAndLights) {
    const std::string lit = dir_.file("lit.scene");
    {
        // The block ends the stream's life before the tool runs, so what the tool reports comes
        // from the saved file.
        KyrStream stream;
        stream.Insert(testing::MakeLitScene().Get());
        ASSERT_TRUE(stream.SaveFile(lit.c_str()));
    }
    const Result result = RunTool("scene info --json " + lit);
    ASSERT_EQ(result.status, 0) << result.out;
    const auto tree = nlohmann::json::parse(result.out);
    const auto& objects = tree["objects"];
    // Returns the first object in file order whose key has the value. The explicit reference
    // return type matters: with a deduced type the lambda would return a copy, and the references
    // to ["fields"] taken below would dangle once that temporary is gone.
    const auto find = [&](const std::string& key, const std::string& value) -> const nlohmann::json& {
        for (const auto& object : objects)
            if (object[key] == value) return object;
        // ADD_FAILURE marks the test as failed but does not leave the lambda, so an object must
        // still be returned.
        ADD_FAILURE() << "no object with " << key << " " << value;
        return objects[0];
    };
    const auto& blending = find("class", "KyrBlendingState")["fields"];
    EXPECT_EQ(blending["state_type"], 1);
    EXPECT_EQ(blending["enabled"], true);
    EXPECT_EQ(blending["src_func"], "SRC_ALPHA_SATURATE");
    // Compared without a tolerance, which works because 0.25, 0.5 and 0.75 are exact in binary
    // floating point.
    EXPECT_EQ(blending["color"], nlohmann::json::parse("[0.25, 0.5, 0.75]"));
    EXPECT_EQ(find("class", "KyrCullState")["fields"]["front_face"], "CW");
    EXPECT_EQ(find("class", "KyrFogState")["fields"]["density_func"], "EXPSQR");
    EXPECT_EQ(find("class", "KyrCgFXState")["fields"]["state_type"], 13);

    const auto& wood = find("name", "wood");
    EXPECT_EQ(wood["fields"]["apply"], "COMBINE");
    EXPECT_EQ(wood["fields"]["combine_source_alpha_2"], "PREVIOUS");
    EXPECT_EQ(wood["fields"]["combine_scale_alpha"], "FOUR");
    // The image is held as an index into "objects", so its name and fields are reached through
    // that entry.
    const int image = wood["fields"]["image"];
    EXPECT_EQ(objects[size_t(image)]["name"], "wood.jpg");
    EXPECT_EQ(objects[size_t(image)]["fields"]["host_linked"], true);
    const auto& textures = find("class", "KyrTextureState")["fields"]["textures"];
    // The expected array is built from the texture's own index: were it 7, the text would be "[7,
    // null, null, null]". Empty slots stay in the list as null, so the position of a texture tells
    // its slot.
    EXPECT_EQ(textures, nlohmann::json::parse("[" + std::to_string(wood["index"].get<int>()) + ", null, null, null]"));

    const auto& sky = find("class", "KyrLightState")["fields"]["lights"];
    // All eight light slots are written, used or not. ASSERT stops the test here if the array is
    // shorter, before sky[0] and sky[1] are read.
    ASSERT_EQ(sky.size(), 8u);
    EXPECT_EQ(objects[size_t(sky[0].get<int>())]["name"], "sun");
    EXPECT_TRUE(sky[1].is_null());

    const auto& eye = find("name", "eye")["fields"];
    EXPECT_EQ(eye["type"], "TARGET");
    EXPECT_EQ(eye["orthographic"], true);
    EXPECT_FLOAT_EQ(eye["fov"].get<float>(), 60.0f);
    EXPECT_FLOAT_EQ(eye["frustum_near"].get<float>(), 0.5f);
    EXPECT_EQ(eye["planes"].size(), 6u);
    EXPECT_EQ(eye["planes"][0].size(), 4u);
    EXPECT_EQ(eye["view_axis"], 2);

    const auto& spot = find("name", "spot")["fields"];
    EXPECT_EQ(spot["type"], "TARGET");
    EXPECT_FLOAT_EQ(spot["angle"].get<float>(), 30.0f);
    EXPECT_EQ(spot["specular"], nlohmann::json::parse("[1.0, 1.0, 1.0]"));
    EXPECT_EQ(spot["light_on"], true);
    EXPECT_FLOAT_EQ(find("name", "bulb")["fields"]["linear_attenuation"].get<float>(), 0.25f);
    EXPECT_FALSE(objects[0].contains("fields"));  // a node has none
}

TEST_F(SceneTool, DumpWritesTheExpandedTree) {
    const std::string out = dir_.file("scene.txt");
    const Result result = RunTool("scene dump " + scene_ + " -o " + out);
    ASSERT_EQ(result.status, 0) << result.out;
    const std::vector<uint8_t> bytes = testing::read_file(out);
    const std::string text(bytes.begin(), bytes.end());
    // Searching backwards from position 0 can match nowhere but at the start, so this tests that
    // the text begins with the file's path and the root node.
    EXPECT_EQ(text.rfind("0:  " + scene_ + "\n  1:  KyrNode <root>\n      quantity = 10\n", 0), 0u) << text;
    EXPECT_NE(text.find("primitive type = TRIANGLES"), std::string::npos);
    EXPECT_NE(text.find("KyrSmartVector3fDataContainer"), std::string::npos);
    const Result to_stdout = RunTool("scene dump " + scene_);
    // Without -o the dump goes to the captured output. Equal sizes mean that the run printed
    // nothing besides the dump.
    EXPECT_EQ(to_stdout.out.size(), text.size());
}

// Two dumps of one file are the same (objects named by their place in save
// order, not their address), and names cannot forge lines or send escapes.
TEST_F(SceneTool, DumpsAreRepeatableAndShowNamesPrintable) {
    KyrStream stream;
    testing::FillSampleStream(stream, false);
    // The line break followed by "  this = " imitates a line of the dump, and ESC [2J is the
    // terminal sequence that clears the screen. The C++ escape \x1B ends at the bracket, which is
    // not a hexadecimal digit.
    stream.GetObjectAt(0)->SetName("root\n  this = forged\x1B[2J");
    ASSERT_TRUE(stream.SaveFile(scene_.c_str()));
    const Result first = RunTool("scene dump " + scene_);
    const Result second = RunTool("scene dump " + scene_);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out, second.out);
    // In the output the line break must appear as the four visible characters \x0A; the doubled
    // backslashes are just C++ quoting.
    EXPECT_NE(first.out.find("KyrNode <root\\x0A  this = forged\\x1B[2J>"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find('\x1B'), std::string::npos);
    // The root is first in save order, hence #0.
    EXPECT_NE(first.out.find("this = #0\n"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("this = 0x"), std::string::npos);
    const Result text = RunTool("scene info " + scene_);
    EXPECT_NE(text.out.find("[0] KyrNode \"root\\x0A  this = forged\\x1B[2J\""), std::string::npos) << text.out;
    const Result json = RunTool("scene info --json " + scene_);
    // JSON has its own escapes for control characters, so here the name is not made printable:
    // parsing gives back exactly the string that was set.
    EXPECT_EQ(nlohmann::json::parse(json.out)["objects"][0]["name"], "root\n  this = forged\x1B[2J");
}

TEST_F(SceneTool, OutputsThatCannotBeWrittenFail) {
    // On Linux /dev/full can be opened, but writes to it fail as on a full disk. The tool
    // therefore has to notice errors while writing or flushing, not just on opening. The last case
    // depends on the arguments passing through a shell, which does the redirection.
    for (const std::string& arguments : {"scene resave " + scene_ + " /dev/full", "scene dump " + scene_ + " -o /dev/full",
                                         "scene info --json " + scene_ + " >/dev/full"})
        EXPECT_EQ(RunTool(arguments).status, 74) << arguments;
    const Result kept = RunTool("scene resave " + scene_ + " /dev/null");
    EXPECT_EQ(kept.status, 0) << kept.out;
    // A save that put a new file in place of its target would turn the device into a regular file;
    // this checks that it is still a device.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(SceneTool, ResaveWritesTheSameBytesButTheIDOfRebuiltNormals) {
    const std::string copy = dir_.file("copy.scene");
    const Result result = RunTool("scene resave " + scene_ + " " + copy);
    ASSERT_EQ(result.status, 0) << result.out;
    const std::vector<uint8_t> before = testing::read_file(scene_);
    const std::vector<uint8_t> after = testing::read_file(copy);
    ASSERT_EQ(after.size(), before.size());
    // The cube's normals are rebuilt from its smoothing groups into a new
    // container with a new ID: at most the four bytes of that ID differ.
    size_t first = after.size(), last = 0;
    // Finds the first and last differing positions. Both vectors can be indexed by i because their
    // sizes were asserted equal above.
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        first = std::min(first, i);
        last = i;
    }
    // With no difference, first keeps its starting value, the file size. Otherwise the span is
    // tested: differences at 100 and 103 give 3 and pass, at 100 and 104 give 4 and fail.
    EXPECT_TRUE(first == after.size() || last - first < 4) << first << " .. " << last;
}

TEST_F(SceneTool, BrokenFilesAndCommandLines) {
    testing::write_file(dir_.file("text.scene"), testing::SceneBytes().raw("not a scene file at all").bytes());
    std::vector<uint8_t> cut = testing::read_file(scene_);
    // Three bytes less leave the start of the file intact, so reading gets past the header and
    // fails later, inside a record.
    cut.resize(cut.size() - 3);
    testing::write_file(dir_.file("cut.scene"), cut);
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    // Status 64 stands for the command-line errors here, 73 for an output that cannot be created,
    // and 3, 5 and 6 for an input that is missing, cut short or has a wrong header. "scene info a
    // b" expects 64 although no file "a" was made, so the command line is judged before the input
    // is opened.
    const Case cases[] = {
        {"scene info " + dir_.file("missing.scene"), 3, "cannot open"},
        {"scene info " + dir_.file("text.scene"), 6, "header"},
        {"scene dump " + dir_.file("cut.scene"), 5, "ends inside the record"},
        {"scene info", 64, "vistrada scene info: command line: FILE is required"},
        {"scene info a b", 64, "not expected: b"},
        {"scene info --xml " + scene_, 64, "not expected: --xml"},
        {"scene", 64, "vistrada scene: command line: A subcommand is required"},
        {"scene frobnicate", 64, "vistrada scene: command line: unknown command 'frobnicate'"},
        {"scene resave " + scene_, 64, "OUT is required"},
        {"scene resave " + scene_ + " " + dir_.file("no/dir/x.scene"), 73, "cannot create"},
        {"scene dump " + scene_ + " -o", 64, "--output: 1 required"},
    };
    for (const Case& c : cases) {
        const Result result = RunTool(c.arguments);
        // EXPECT lets the remaining cases run after a failure, and the arguments in the message
        // tell which case it was.
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << c.arguments << "\n" << result.out;
    }
}

// Effects report what they generate in the first frame.
TEST_F(SceneTool, InfoJsonCountsWhatEachEffectGenerates) {
    const std::string effects = dir_.file("effects.scene");
    {
        KyrStream stream;
        stream.Insert(testing::MakeEffectScene().Get());
        ASSERT_TRUE(stream.SaveFile(effects.c_str()));
    }
    const Result result = RunTool("scene info --json " + effects);
    ASSERT_EQ(result.status, 0) << result.out;
    const auto tree = nlohmann::json::parse(result.out);
    // Keyed by class name, so of several effects of one class the last would win. The size below
    // therefore counts classes, and the checks after it name all nine.
    std::map<std::string, nlohmann::json> generated;
    for (const auto& object : tree["objects"])
        if (object.contains("generated")) generated[object["class"]] = object["generated"];
    ASSERT_EQ(generated.size(), 9u);
    // 4 vertices: 4 spikes of 3 quads, 4 billboards.
    EXPECT_EQ(generated["KyrEffectSpikes"]["vertices"], 48);
    // 4 spikes × 3 quads × 2 triangles = 24; with 4 vertices to a quad that also gives the 48
    // above.
    EXPECT_EQ(generated["KyrEffectSpikes"]["triangles"], 24);
    EXPECT_EQ(generated["KyrEffectBillboard"]["triangles"], 8);
    // 2 threads of 10 flares; the curves' 4 strips of 8 samples.
    EXPECT_EQ(generated["KyrEffectStream"]["vertices"], 80);
    // A strip of 8 samples has 7 lines between them, so 4 strips give 28.
    EXPECT_EQ(generated["KyrEffectTCBCurveField"]["lines"], 4 * 7);
    EXPECT_EQ(generated["KyrEffectTCBCurveMorph"]["lines"], 49);
    // 64 mid-grey raised boxes of 5 faces.
    EXPECT_EQ(generated["KyrEffectTexDisplacement"]["triangles"], 64 * 5 * 2);
    // The trail: 5 segments from each of the 4 points, and 4 quads.
    EXPECT_EQ(generated["KyrEffectBillboardWithTrail"]["lines"], 5 * 4);
    EXPECT_EQ(generated["KyrEffectTexTransformer"]["triangles"], 2);
    EXPECT_GT(generated["KyrEffectMetaballs"]["triangles"].get<int>(), 50);
    // Three vertices for every triangle: the surface is generated without sharing vertices between
    // triangles.
    EXPECT_EQ(generated["KyrEffectMetaballs"]["triangles"].get<int>() * 3,
              generated["KyrEffectMetaballs"]["vertices"].get<int>());
    // The effects' own fields are listed too.
    for (const auto& object : tree["objects"]) {
        // The same 10 flares enter the vertex count above: 2 threads × 10 flares × 4 vertices =
        // 80.
        if (object["class"] == "KyrEffectStream") {
            EXPECT_EQ(object["fields"]["flares"], 10);
        }
    }
}

}  // namespace
}  // namespace vistrada
