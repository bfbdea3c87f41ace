// `vistrada scene import` and `vistrada import DOC MODEL` on real models of
// Debian's assimp-testmodels and on small models written here, drawn
// headless and compared pixel by pixel, and the same models as Assimp
// itself reads them.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "effects/png_writer.h"
#include "scene/animation/kyr_quaternion_rada_controller.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_spatial.h"
#include "scene/core/kyr_stream.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_node.h"
#include "tests/support/run_tool.h"
#include "tools/model_import/animation_keys.h"
#include "tools/model_import/model_converter.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::TempDir;
using Json = nlohmann::json;

const std::filesystem::path kModels = "/usr/share/assimp/models";

// The test models come with Debian's assimp-testmodels.
#define REQUIRE_TEST_MODELS()                                                             \
    if (!std::filesystem::is_directory(kModels / "glTF2"))                                \
        GTEST_SKIP() << "assimp-testmodels is not installed (" << kModels.string() << ")"

std::string Model(const std::string& relative) { return (kModels / relative).string(); }

testing::ToolResult RunTool(const std::string& arguments) { return testing::run_tool(VISTRADA_TOOL, arguments); }

// The summary of `scene import --json`.
Json ImportModel(const std::string& model, const std::string& scene, const std::string& extra = "") {
    const testing::ToolResult result = RunTool("scene import " + model + " -o " + scene + " --json " + extra);
    EXPECT_EQ(result.status, 0) << result.out;
    const size_t start = result.out.find('{');
    return start == std::string::npos ? Json() : Json::parse(result.out.substr(start), nullptr, false);
}

struct Picture {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

Picture Render(const std::string& scene, const std::string& png, const std::string& extra = "") {
    const testing::ToolResult result = RunTool("scene render " + scene + " --size 160x120 -o " + png + " " + extra);
    EXPECT_EQ(result.status, 0) << result.out;
    Picture picture;
    std::string error;
    EXPECT_TRUE(tools::read_png_rgb(png, picture.rgb, picture.width, picture.height, error)) << error;
    return picture;
}

// Where pixels of one dominant colour lie: their mean position and count.
struct Spot {
    double x = 0, y = 0;
    int count = 0;
};

// A channel counts as dominant when it exceeds both others by this much
// (lighting darkens the colours, it does not change their hue).
constexpr int kDominance = 60;

Spot FindColour(const Picture& picture, int channel) {
    Spot spot;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (p[channel] < p[(channel + 1) % 3] + kDominance || p[channel] < p[(channel + 2) % 3] + kDominance)
                continue;
            spot.x += x;
            spot.y += y;
            ++spot.count;
        }
    if (spot.count) spot.x /= spot.count, spot.y /= spot.count;
    return spot;
}

void WritePng(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 8 * 8; ++i) rgb.insert(rgb.end(), {r, g, b});
    std::string error;
    ASSERT_TRUE(tools::write_png_rgb(path, rgb, 8, 8, error)) << error;
}

KyrRef<KyrNode> LoadScene(const std::string& path) {
    KyrStream stream;
    EXPECT_TRUE(stream.LoadFile(path.c_str())) << stream.GetLastError();
    KyrRef<KyrNode> root = stream.GetObjectCount() ? KyrCast<KyrNode>(stream.GetObjectAt(0)) : nullptr;
    if (root) root->UpdateGeometricState(0.0f, true);
    return root;
}

void ForEachGeometry(KyrSpatial& spatial, const std::function<void(KyrGeometry&)>& visit) {
    if (auto* geometry = KyrCast<KyrGeometry>(&spatial)) visit(*geometry);
    if (auto* node = KyrCast<KyrNode>(&spatial))
        for (int32_t i = 0; i < node->GetQuantity(); ++i)
            if (KyrSpatial* child = node->GetChild(i)) ForEachGeometry(*child, visit);
}

// The world box of every triangle mesh's vertices.
struct Box {
    KyrVector3f min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    KyrVector3f max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    -std::numeric_limits<float>::max()};
};

Box WorldBox(KyrNode& root) {
    Box box;
    ForEachGeometry(root, [&box](KyrGeometry& geometry) {
        if (!KyrCast<KyrTriMesh>(&geometry) || !geometry.GetVertices()) return;
        for (const KyrVector3f& v : geometry.GetVertices()->Elements()) {
            const KyrVector3f p = geometry.GetWorld().TransformPoint(v);
            box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
            box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
        }
    });
    return box;
}

// A parameterised test's name from a model path: its letters and digits.
std::string NameOf(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string() + "_" +
                       std::filesystem::path(path).extension().string().substr(1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

bool FactoryCanCreate(const char* name) { return KyrFactoryRegistry::Instance().Find(name) != nullptr; }

// ---- Textured boxes ---------------------------------------------------------

struct TexturedBox {
    const char* model;
    const char* image_file;  // what is written beside the scene
};

class TexturedBoxes : public ::testing::TestWithParam<TexturedBox> {};

// The box keeps its node, its 12 triangles and its texture in every glTF
// form, and the texture is what the camera sees at the centre of the
// picture: a green image makes the middle green, a red one red.
TEST_P(TexturedBoxes, ImportWithTheirCountsAndDrawTheirTexture) {
    REQUIRE_TEST_MODELS();
    const TempDir dir;
    const std::string scene = dir.file("box.scn");
    const Json summary = ImportModel(Model(GetParam().model), scene);
    EXPECT_EQ(summary["nodes"], 2);
    EXPECT_EQ(summary["meshes"], 1);
    EXPECT_EQ(summary["triangles"], 12);
    EXPECT_EQ(summary["textures"], 1);
    EXPECT_TRUE(summary["dropped"].empty()) << summary.dump();

    const testing::ToolResult info = RunTool("scene info --json " + scene);
    ASSERT_EQ(info.status, 0) << info.out;
    int meshes = 0;
    const Json tree = Json::parse(info.out);
    for (const Json& object : tree["objects"]) {
        if (object["class"] == "KyrTriMesh") {
            ++meshes;
            EXPECT_EQ(object["geometry"]["triangles"], 12);
            EXPECT_EQ(object["geometry"]["vertices"], 24);
        }
        if (object["class"] == "KyrImage") {
            EXPECT_EQ(object["name"], GetParam().image_file);
        }
    }
    EXPECT_EQ(meshes, 1);
    const std::string image = dir.file(GetParam().image_file);
    ASSERT_TRUE(std::filesystem::is_regular_file(image));

    for (int channel : {1, 0}) {
        WritePng(image, channel == 0 ? 255 : 0, channel == 1 ? 255 : 0, 0);
        const Picture picture = Render(scene, dir.file("box.png"));
        const uint8_t* middle = picture.at(picture.width / 2, picture.height / 2);
        EXPECT_GT(int(middle[channel]), int(middle[2]) + kDominance) << "channel " << channel;
        EXPECT_GT(int(middle[channel]), int(middle[(channel + 1) % 2]) + kDominance) << "channel " << channel;
        const uint8_t* corner = picture.at(0, 0);
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 3 * 255);  // the renderer's white around the box
    }
}

INSTANTIATE_TEST_SUITE_P(Gltf, TexturedBoxes,
                         ::testing::Values(TexturedBox{"glTF2/BoxTextured-glTF/BoxTextured.gltf", "CesiumLogoFlat.png"},
                                           TexturedBox{"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                                                       "BoxTextured_texture0.png"},
                                           TexturedBox{"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf",
                                                       "BoxTextured_texture0.png"}),
                         [](const auto& test) {
                             return NameOf(test.param.model) + (test.index == 2 ? "_embedded" : "");
                         });

// Lines become polylines, one per connected run of segments, and points a
// polypoint; `scene info --json` gives their figures.
TEST(ModelGeometry, LinesAndPointsBecomePolylinesAndPolypoints) {
    REQUIRE_TEST_MODELS();
    const TempDir dir;
    struct Case {
        const char* model;
        const char* geometry_class;
        int count;
        const char* figure;
        int each;
    };
    for (const Case& c : {Case{"OBJ/testline.obj", "KyrPolyline", 6, "segments", 3},
                          Case{"OBJ/testpoints.obj", "KyrPolypoint", 1, "points", 24}}) {
        ImportModel(Model(c.model), dir.file("lines.scn"));
        const testing::ToolResult info = RunTool("scene info --json " + dir.file("lines.scn"));
        ASSERT_EQ(info.status, 0) << info.out;
        const Json tree = Json::parse(info.out);
        int found = 0;
        for (const Json& object : tree["objects"])
            if (object["class"] == c.geometry_class) {
                ++found;
                EXPECT_EQ(object["geometry"][c.figure], c.each) << c.model << ": " << object.dump();
            }
        EXPECT_EQ(found, c.count) << c.model;
    }
}

// ---- Left, right, up ----------------------------------------------------------

// A glTF of two triangles facing +z: a red one right of the origin, a blue
// one above it; double-sided, and with a camera behind it when asked.
void WriteArrowModel(const TempDir& dir, bool camera_behind) {
    const float positions[] = {0.3f, -0.5f, 0, 1.3f, -0.5f, 0, 1.3f, 0.5f, 0,     // red, right
                               -0.5f, 0.3f, 0, 0.5f, 0.3f, 0, 0.0f, 1.3f, 0};     // blue, up
    std::ofstream(dir.file("arrow.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(positions), sizeof positions);
    Json nodes = Json::array({{{"mesh", 0}}});
    if (camera_behind)
        nodes.push_back({{"camera", 0}, {"translation", {0.4, 0.4, -4}}, {"rotation", {0, 1, 0, 0}}});
    const auto accessor = [](int view, Json min, Json max) {
        return Json{{"bufferView", view}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"},
                    {"min", min}, {"max", max}};
    };
    const auto material = [](Json colour) {
        return Json{{"pbrMetallicRoughness", {{"baseColorFactor", colour}, {"metallicFactor", 0}}},
                    {"doubleSided", true}};
    };
    const Json gltf = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", camera_behind ? Json{0, 1} : Json{0}}}}},
        {"nodes", nodes},
        {"cameras", {{{"type", "perspective"},
                      {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100}, {"aspectRatio", 1.333}}}}}},
        {"meshes",
         {{{"primitives", {{{"attributes", {{"POSITION", 0}}}, {"material", 0}},
                           {{"attributes", {{"POSITION", 1}}}, {"material", 1}}}}}}},
        {"materials", {material({1, 0, 0, 1}), material({0, 0, 1, 1})}},
        {"buffers", {{{"uri", "arrow.bin"}, {"byteLength", 72}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
                         {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 36}}}},
        {"accessors", {accessor(0, {0.3, -0.5, 0}, {1.3, 0.5, 0}), accessor(1, {-0.5, 0.3, 0}, {0.5, 1.3, 0})}}};
    std::ofstream(dir.file("arrow.gltf")) << gltf.dump(1);
}

struct ViewCase {
    const char* name;
    bool camera_behind;
    bool red_on_the_right;
};

class ModelViews : public ::testing::TestWithParam<ViewCase> {};

// Seen from the front (the camera the converter adds) the red triangle is
// right of the blue one; through the model's own camera from behind it is
// left of it; blue is above red either way: not mirrored, not upside down.
TEST_P(ModelViews, ShowTheModelAsItsToolDoes) {
    const TempDir dir;
    WriteArrowModel(dir, GetParam().camera_behind);
    const Json summary = ImportModel(dir.file("arrow.gltf"), dir.file("arrow.scn"));
    EXPECT_EQ(summary["cameras"], GetParam().camera_behind ? 1 : 0);
    const Picture picture = Render(dir.file("arrow.scn"), dir.file("arrow.png"));
    const Spot red = FindColour(picture, 0);
    const Spot blue = FindColour(picture, 2);
    ASSERT_GT(red.count, 50);
    ASSERT_GT(blue.count, 50);
    EXPECT_EQ(red.x > blue.x, GetParam().red_on_the_right) << "red at x " << red.x << ", blue at x " << blue.x;
    EXPECT_LT(blue.y, red.y) << "blue (up) must be above red: rows " << blue.y << " and " << red.y;
}

INSTANTIATE_TEST_SUITE_P(Cameras, ModelViews,
                         ::testing::Values(ViewCase{"front", false, true}, ViewCase{"behind", true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Animation ------------------------------------------------------------------

// The rotation of the animated joint at a scene time, as the scene says it.
using RotationAt = std::function<KyrQuaternion(KyrNode& root, KyrNode& joint, float seconds)>;

// Keyframe controllers play without a host: the joint's rotation after an
// update.
KyrQuaternion UpdatedRotation(KyrNode& root, KyrNode& joint, float seconds) {
    root.UpdateGeometricState(seconds, true);
    return joint.Local().rotate;
}

// Tracks play only in the player, on its time grid: the key of the joint's
// rotation track at that time, which must be a frame of `fps`.
RotationAt TrackKeyRotation(int fps) {
    return [fps](KyrNode&, KyrNode& joint, float seconds) {
        auto* track = KyrCast<KyrQuaternionRadaController>(joint.FindTrack(KyrSpatial::kPropertyLocalRotate));
        EXPECT_TRUE(track && track->IsHostLinked() && track->IsExposed() && track->GetRawKeys());
        if (!track || !track->GetRawKeys()) return KyrQuaternion{};
        const auto& keys = *track->GetRawKeys();
        const size_t frame = size_t(std::lround(seconds * float(fps)));
        EXPECT_LT(frame, keys.size());
        if (frame >= keys.size()) return KyrQuaternion{};
        EXPECT_GE(double(keys[frame].time), double(frame) / fps) << "never before its grid slot";
        EXPECT_NEAR(keys[frame].time, seconds, 1e-5f);
        return keys[frame].value;
    };
}

// The rotation of the animated joint at its key times, as Assimp reads the
// keys, against the node of the scene at those scene times.
void ExpectRotationFollowsKeys(const std::string& scene_path, const RotationAt& rotation_at) {
    Assimp::Importer importer;
    const aiScene* model = importer.ReadFile(Model("glTF2/simple_skin/simple_skin.gltf"), 0);
    ASSERT_TRUE(model && model->mNumAnimations == 1);
    const aiAnimation& animation = *model->mAnimations[0];
    const aiNodeAnim& channel = *animation.mChannels[0];
    const double seconds_per_tick = animation.mTicksPerSecond > 0 ? 1.0 / animation.mTicksPerSecond : 1.0 / 25.0;
    KyrRef<KyrNode> root = LoadScene(scene_path);
    ASSERT_TRUE(root);
    auto* joint = KyrCast<KyrNode>(root->FindByName(channel.mNodeName.C_Str()));
    ASSERT_TRUE(joint) << channel.mNodeName.C_Str();
    ASSERT_GE(channel.mNumRotationKeys, 3u);
    for (unsigned k : {1u, channel.mNumRotationKeys / 2}) {
        const aiQuatKey& key = channel.mRotationKeys[k];
        const KyrQuaternion q = rotation_at(*root, *joint, float(key.mTime * seconds_per_tick));
        // The same rotation: unit quaternions equal up to their sign.
        const float dot = q.w * key.mValue.w + q.x * key.mValue.x + q.y * key.mValue.y + q.z * key.mValue.z;
        const float lengths = std::sqrt((q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z) *
                                        (key.mValue.w * key.mValue.w + key.mValue.x * key.mValue.x +
                                         key.mValue.y * key.mValue.y + key.mValue.z * key.mValue.z));
        EXPECT_NEAR(std::fabs(dot) / lengths, 1.0f, 1e-4f) << "key " << k;
    }
    // Between two different keys the joint has moved.
    const KyrQuaternion first = rotation_at(*root, *joint, float(channel.mRotationKeys[1].mTime * seconds_per_tick));
    EXPECT_NE(first, rotation_at(*root, *joint,
                                 float(channel.mRotationKeys[channel.mNumRotationKeys / 2].mTime * seconds_per_tick)));
}

TEST(ModelAnimation, KeyframesMoveTheNodeAsItsKeysSay) {
    REQUIRE_TEST_MODELS();
    const TempDir dir;
    const Json summary = ImportModel(Model("glTF2/simple_skin/simple_skin.gltf"), dir.file("skin.scn"));
    EXPECT_EQ(summary["animations"], 1);
    EXPECT_EQ(summary["keyframe_controllers"], 1);
    EXPECT_EQ(summary["tracks"], 0);
    ExpectRotationFollowsKeys(dir.file("skin.scn"), UpdatedRotation);
}

TEST(ModelAnimation, TracksAreRefusedWhenTheBuildCannotMakeThem) {
    if (FactoryCanCreate("KyrVector3RadaController") && FactoryCanCreate("KyrQuaternionRadaController"))
        GTEST_SKIP() << "this build makes Rada tracks";
    const TempDir dir;
    const testing::ToolResult result =
        RunTool("scene import " + Model("glTF2/simple_skin/simple_skin.gltf") + " -o " + dir.file("t.scn") + " --tracks");
    EXPECT_EQ(result.status, 69) << result.out;
    EXPECT_NE(result.out.find("Rada tracks"), std::string::npos) << result.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.scn")));
}

TEST(ModelAnimation, TracksMoveTheNodeAsItsKeysSay) {
    REQUIRE_TEST_MODELS();
    if (!FactoryCanCreate("KyrVector3RadaController") || !FactoryCanCreate("KyrQuaternionRadaController"))
        GTEST_SKIP() << "the scene factory cannot make KyrVector3RadaController and KyrQuaternionRadaController";
    const TempDir dir;
    const Json summary = ImportModel(Model("glTF2/simple_skin/simple_skin.gltf"), dir.file("tracks.scn"), "--tracks --fps 30");
    EXPECT_EQ(summary["keyframe_controllers"], 0);
    EXPECT_GE(summary["tracks"], 1);
    const testing::ToolResult info = RunTool("scene info --json " + dir.file("tracks.scn"));
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_TRUE(Json::parse(info.out)["counts"].contains("KyrQuaternionRadaController")) << info.out;
    ExpectRotationFollowsKeys(dir.file("tracks.scn"), TrackKeyRotation(30));
}

// Every frame's key time lands exactly on its slot of a document grid with
// that many slots a second, as the player converts it (seconds × 1024
// frames at 1024 a second, times its ticks a second, truncated), including
// rates whose frame times no float holds exactly.
TEST(ModelAnimation, GridTimesFallOnTheirSlots) {
    struct Grid {
        int fps;
        double ticks_per_second;  // 256 × BPM × beat division / 60
        int32_t step;             // 512 / (time value × beat division)
    };
    for (const Grid& grid : {Grid{30, 3840.0, 128}, Grid{32, 2048.0, 64}, Grid{25, 3200.0, 128},
                             Grid{60, 3840.0, 64}, Grid{128, 2048.0, 16}}) {
        for (long frame = 0; frame <= 20000; ++frame) {
            const double frames = double(tools::GridTime(frame, grid.fps)) * 1024.0;
            const auto ticks = int64_t(std::trunc(frames / 1024.0 * grid.ticks_per_second));
            ASSERT_EQ(ticks, int64_t(frame) * grid.step) << grid.fps << " fps, frame " << frame;
        }
    }
}

// The arrow whose node "arrow" moves from x = 0 at second 0 to x = 0.5 at
// second 1 (linear keys).
void WriteMovingArrowModel(const TempDir& dir) {
    WriteArrowModel(dir, false);
    Json gltf = Json::parse(std::ifstream(dir.file("arrow.gltf")));
    const float times[] = {0.0f, 1.0f};
    const float places[] = {0, 0, 0, 0.5f, 0, 0};
    std::ofstream keys(dir.file("keys.bin"), std::ios::binary);
    keys.write(reinterpret_cast<const char*>(times), sizeof times);
    keys.write(reinterpret_cast<const char*>(places), sizeof places);
    keys.close();
    gltf["nodes"][0]["name"] = "arrow";
    gltf["buffers"].push_back({{"uri", "keys.bin"}, {"byteLength", 32}});
    gltf["bufferViews"].push_back({{"buffer", 1}, {"byteOffset", 0}, {"byteLength", 8}});
    gltf["bufferViews"].push_back({{"buffer", 1}, {"byteOffset", 8}, {"byteLength", 24}});
    gltf["accessors"].push_back(
        {{"bufferView", 2}, {"componentType", 5126}, {"count", 2}, {"type", "SCALAR"}, {"min", {0}}, {"max", {1}}});
    gltf["accessors"].push_back({{"bufferView", 3}, {"componentType", 5126}, {"count", 2}, {"type", "VEC3"},
                                 {"min", {0, 0, 0}}, {"max", {0.5, 0, 0}}});
    gltf["animations"] = {{{"channels", {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}}}},
                           {"samplers", {{{"input", 2}, {"output", 3}, {"interpolation", "LINEAR"}}}}}};
    std::ofstream(dir.file("arrow.gltf")) << gltf.dump(1);
}

// Imported into a document with --tracks, the arrow's translation is a
// track "position" of the gizmo "arrow" that `info` lists and `eval`
// evaluates on the document's ticks, and the picture follows it; no key
// falls off the document's grid.
TEST(ModelAnimation, TracksOfAModelInADocumentPublishAndMoveIt) {
    if (!FactoryCanCreate("KyrVector3RadaController") || !FactoryCanCreate("KyrQuaternionRadaController"))
        GTEST_SKIP() << "the scene factory cannot make KyrVector3RadaController and KyrQuaternionRadaController";
    const TempDir dir;
    WriteMovingArrowModel(dir);
    const std::string document = dir.file("arrow.vdoc");
    testing::ToolResult result = RunTool("import " + document + " --new 160x120 --layers --tracks " + dir.file("arrow.gltf"));
    ASSERT_EQ(result.status, 0) << result.out;
    result = RunTool("info " + document);
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("Scene parameters \"arrow\": 1\n        \"position\" vector3\n"), std::string::npos)
        << result.out;
    // 120 BPM, division 4: 2048 ticks a second; half a second is x = 0.25.
    result = RunTool("eval " + document + " --ticks 1024");
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("\"gizmo\":\"arrow\",\"parameter\":\"position\",\"type\":4,\"value\":[0.25,0.0,0.0]"),
              std::string::npos)
        << result.out;
    std::vector<Spot> reds;
    for (const char* seconds : {"0", "1"}) {
        result = RunTool("render " + document + " --time " + seconds + " -o " + dir.file("frame.png"));
        ASSERT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(result.out.find("timing"), std::string::npos) << result.out;
        Picture frame;
        std::string error;
        ASSERT_TRUE(tools::read_png_rgb(dir.file("frame.png"), frame.rgb, frame.width, frame.height, error)) << error;
        reds.push_back(FindColour(frame, 0));
        ASSERT_GT(reds.back().count, 20) << seconds;
    }
    EXPECT_GT(reds[1].x, reds[0].x + 5) << "the arrow moves right, as its keys say";
    EXPECT_NEAR(reds[1].y, reds[0].y, 1.0);
}

// Skins and morph targets deform their meshes: the summary counts the
// controller, nothing of theirs is dropped, and the picture differs between
// two scene times as the animation's keys say. A build without the
// controller says what was dropped and why.
struct DeformingCase {
    const char* model;
    const char* controller;
    const char* dropped;
    const char* count;   // the summary's count of the controllers made
    const char* import;  // further import options
    const char* times[2];
};

class DeformingModels : public ::testing::TestWithParam<DeformingCase> {};

TEST_P(DeformingModels, DeformOrSayWhyNot) {
    REQUIRE_TEST_MODELS();
    const TempDir dir;
    const Json summary = ImportModel(Model(GetParam().model), dir.file("d.scn"), GetParam().import);
    if (!FactoryCanCreate(GetParam().controller)) {
        ASSERT_FALSE(summary["dropped"].empty());
        EXPECT_NE(summary["dropped"].dump().find(GetParam().dropped), std::string::npos) << summary.dump();
        GTEST_SKIP() << "the scene factory cannot make " << GetParam().controller;
    }
    EXPECT_EQ(summary["dropped"].dump().find(GetParam().dropped), std::string::npos) << summary.dump();
    EXPECT_EQ(summary[GetParam().count], 1) << summary.dump();
    const Picture before = Render(dir.file("d.scn"), dir.file("a.png"), std::string("--time ") + GetParam().times[0]);
    const Picture after = Render(dir.file("d.scn"), dir.file("b.png"), std::string("--time ") + GetParam().times[1]);
    ASSERT_EQ(before.rgb.size(), after.rgb.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.rgb.size(); i += 3)
        if (!std::equal(&before.rgb[i], &before.rgb[i] + 3, &after.rgb[i])) ++differing;
    EXPECT_GT(differing, 100u) << "pixels that changed between the two times";
}

// The skin follows the joint's keyframes; the morph track's keys, on the
// default grid of a new document, also lie on the scene renderer's.
INSTANTIATE_TEST_SUITE_P(
    Samples, DeformingModels,
    ::testing::Values(DeformingCase{"glTF2/simple_skin/simple_skin.gltf", "KyrSkinController", "skin of mesh",
                                    "skin_controllers", "", {"0", "1.5"}},
                      DeformingCase{"glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf",
                                    "KyrMorphRadaController", "morph targets of mesh", "morph_tracks", "",
                                    {"0", "0.5"}}),
    [](const auto& test) { return NameOf(test.param.model); });

// ---- Deforming data that does not fit ----------------------------------------------

struct MisfitCase {
    const char* name;
    std::vector<const char*> bones;  // each weighs every vertex by 1/count
    unsigned target_vertices;        // of the one morph target; 0: none
    const char* dropped;
    int skins, morphs;
};

class MisfitDeformations : public ::testing::TestWithParam<MisfitCase> {};

// A triangle on the node "root", skinned to the bones named and morphed to
// one target, with a morph channel: what does not fit is dropped with its
// reason, the rest converted, and the scene saves, loads and updates.
TEST_P(MisfitDeformations, AreDroppedWithTheirReason) {
    const MisfitCase& c = GetParam();
    aiScene model;
    model.mRootNode = new aiNode("root");
    model.mRootNode->mNumMeshes = 1;
    model.mRootNode->mMeshes = new unsigned[1]{0};
    auto* mesh = new aiMesh();
    mesh->mName = "tri";
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    mesh->mNumBones = unsigned(c.bones.size());
    if (!c.bones.empty()) mesh->mBones = new aiBone*[c.bones.size()];
    for (size_t b = 0; b < c.bones.size(); ++b) {
        auto* bone = mesh->mBones[b] = new aiBone();
        bone->mName = c.bones[b];
        bone->mNumWeights = 4;  // the last names a vertex the mesh lacks
        bone->mWeights = new aiVertexWeight[4]{{0, 1.0f / float(c.bones.size())}, {1, 1.0f / float(c.bones.size())},
                                               {2, 1.0f / float(c.bones.size())}, {7, 1.0f}};
    }
    if (c.target_vertices) {
        mesh->mNumAnimMeshes = 1;
        mesh->mAnimMeshes = new aiAnimMesh*[1]{new aiAnimMesh()};
        mesh->mAnimMeshes[0]->mNumVertices = c.target_vertices;
        mesh->mAnimMeshes[0]->mVertices = new aiVector3D[c.target_vertices];
    }
    model.mNumMeshes = 1;
    model.mMeshes = new aiMesh*[1]{mesh};
    auto* animation = new aiAnimation();
    animation->mDuration = 25;
    animation->mTicksPerSecond = 25;
    animation->mNumMorphMeshChannels = 1;
    animation->mMorphMeshChannels = new aiMeshMorphAnim*[1]{new aiMeshMorphAnim()};
    aiMeshMorphAnim& channel = *animation->mMorphMeshChannels[0];
    channel.mName = "root";
    channel.mNumKeys = 2;
    channel.mKeys = new aiMeshMorphKey[2];
    for (unsigned k = 0; k < 2; ++k) {
        channel.mKeys[k].mTime = 25.0 * k;
        channel.mKeys[k].mNumValuesAndWeights = 2;  // the second names no target
        channel.mKeys[k].mValues = new unsigned[2]{0, 5};
        channel.mKeys[k].mWeights = new double[2]{double(k), 1.0};
    }
    model.mNumAnimations = 1;
    model.mAnimations = new aiAnimation*[1]{animation};

    tools::ConvertedScene converted;
    std::string error;
    ASSERT_TRUE(tools::ModelConverter(model, "misfit.gltf", tools::ModelImportOptions()).Convert(converted, error))
        << error;
    const std::string dropped = Json(converted.summary.dropped).dump();
    if (*c.dropped) {
        EXPECT_NE(dropped.find(c.dropped), std::string::npos) << dropped;
    }
    EXPECT_EQ(converted.summary.skin_controllers, c.skins) << dropped;
    EXPECT_EQ(converted.summary.morph_tracks, c.morphs) << dropped;
    const TempDir dir;
    KyrStream out;
    out.Insert(converted.root.Get());
    ASSERT_TRUE(out.SaveFile(dir.file("misfit.scn").c_str()));
    KyrRef<KyrNode> root = LoadScene(dir.file("misfit.scn"));
    ASSERT_TRUE(root);
    for (float seconds : {0.0f, 0.5f, 1.0f}) root->UpdateGeometricState(seconds, true);
}

INSTANTIATE_TEST_SUITE_P(
    Made, MisfitDeformations,
    ::testing::Values(MisfitCase{"fitting", {"root"}, 3, "", 1, 1},
                      MisfitCase{"bone_naming_no_node", {"root", "ghost"}, 3,
                                 "bone 'ghost' of mesh 'tri': the model has no node of that name", 1, 1},
                      MisfitCase{"no_bone_is_a_node", {"ghost"}, 0,
                                 "skin of mesh 'tri': none of its bones is a node of the model", 0, 0},
                      MisfitCase{"target_of_another_size", {}, 2,
                                 "morph targets of mesh 'tri' (1 targets): target 0 has 2 vertices, the mesh 3", 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- One model, several formats ----------------------------------------------------

struct FormatPair {
    const char* first;
    const char* second;
};

class ModelFormats : public ::testing::TestWithParam<FormatPair> {};

// The same model saved by tools in two formats: as many triangles, and the
// same world box once units and axes are converted.
TEST_P(ModelFormats, GiveTheSameTrianglesAndBounds) {
    REQUIRE_TEST_MODELS();
    const TempDir dir;
    const Json first = ImportModel(Model(GetParam().first), dir.file("a.scn"));
    const Json second = ImportModel(Model(GetParam().second), dir.file("b.scn"));
    EXPECT_EQ(first["triangles"], second["triangles"]);
    KyrRef<KyrNode> a = LoadScene(dir.file("a.scn"));
    KyrRef<KyrNode> b = LoadScene(dir.file("b.scn"));
    ASSERT_TRUE(a && b);
    const Box box_a = WorldBox(*a), box_b = WorldBox(*b);
    const float size = (box_a.max - box_a.min).Length();
    ASSERT_GT(size, 0.0f);
    EXPECT_LT((box_a.min - box_b.min).Length(), size * 1e-3f);
    EXPECT_LT((box_a.max - box_b.max).Length(), size * 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Samples, ModelFormats,
                         ::testing::Values(FormatPair{"OBJ/spider.obj", "FBX/spider.fbx"},
                                           FormatPair{"OBJ/box.obj", "Collada/cube_triangulate.dae"}),
                         [](const auto& test) { return NameOf(test.param.first) + "_" + NameOf(test.param.second); });

// ---- Broken models --------------------------------------------------------------

struct BrokenCase {
    const char* model;  // relative to the test models, or a file made here
    const char* reason;  // a part of the message; "a|b" takes either
};

bool NamesTheReason(const std::string& message, const std::string& reasons) {
    size_t start = 0;
    for (size_t bar; (bar = reasons.find('|', start)) != std::string::npos; start = bar + 1) {
        if (message.find(reasons.substr(start, bar - start)) != std::string::npos) return true;
    }
    return message.find(reasons.substr(start)) != std::string::npos;
}

class BrokenModels : public ::testing::TestWithParam<BrokenCase> {};

// Refused with the problem named, status 65, and nothing written.
TEST_P(BrokenModels, AreRefusedCleanly) {
    REQUIRE_TEST_MODELS();
    const TempDir dir;
    std::string model = Model(GetParam().model);
    if (std::string(GetParam().model) == "truncated.glb") {
        std::vector<uint8_t> bytes = testing::read_file(Model("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"));
        bytes.resize(bytes.size() / 2);
        testing::write_file(model = dir.file("truncated.glb"), bytes);
    } else if (std::string(GetParam().model) == "random.gltf") {
        std::vector<uint8_t> bytes(4096);
        uint32_t state = 12345;
        for (uint8_t& byte : bytes) byte = uint8_t((state = state * 214013u + 2531011u) >> 16);
        testing::write_file(model = dir.file("random.gltf"), bytes);
    }
    const testing::ToolResult result = RunTool("scene import " + model + " -o " + dir.file("out/x.scn"));
    EXPECT_EQ(result.status, 65) << result.out;
    EXPECT_TRUE(NamesTheReason(result.out, GetParam().reason)) << result.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, BrokenModels,
    ::testing::Values(BrokenCase{"glTF2/IndexOutOfRange/IndexOutOfRange.gltf", "out-of-range"},
                      BrokenCase{"glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf", "no faces"},
                      BrokenCase{"glTF2/RecursiveNodes/RecursiveNodes.gltf", "recursive"},
                      BrokenCase{"glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "not a finite number"},
                      BrokenCase{"glTF2/MissingBin/BoxTextured.gltf", "BoxTextured0.bin"},
                      BrokenCase{"glTF2/SchemaFailures/sceneWrongType.gltf", "scene"},
                      // Where the allocator returns null instead of failing (as under the
                      // address sanitizer), Assimp's validation finds the missing indices.
                      BrokenCase{"invalid/OutOfMemory.off", "memory|Validation failed"},
                      BrokenCase{"invalid/malformed.obj", "face index"},
                      BrokenCase{"invalid/empty.obj", "too small"},
                      // Assimp's glTF reader crashes on it: the child dies, the command says so.
                      BrokenCase{VISTRADA_SOURCE_DIR "/tests/fuzz/regressions/model_import_assimp_segv.glb",
                                 "model reader failed"},
                      BrokenCase{"truncated.glb", "GLTF"},
                      BrokenCase{"random.gltf", "cannot import"}),
    [](const auto& test) { return NameOf(test.param.model); });

// ---- Documents ------------------------------------------------------------------

// One command puts the converted scene and its image into a document whose
// layer draws the box.
TEST(ModelDocument, AModelBecomesASceneLayerWithItsImages) {
    REQUIRE_TEST_MODELS();
    const TempDir dir;
    const std::string document = dir.file("show.vdoc");
    testing::ToolResult result =
        RunTool("import " + document + " --new 160x120 --layers " + Model("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"));
    ASSERT_EQ(result.status, 0) << result.out;
    result = RunTool("info " + document);
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("VLM Vantor Scene (0x66600009, 0x00000010) \"BoxTextured.scn\""), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\"BoxTextured_texture0.png\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("VLM Vantor Player"), std::string::npos) << result.out;
    result = RunTool("render " + document + " --time 0 -o " + dir.file("frame.png"));
    ASSERT_EQ(result.status, 0) << result.out;
    Picture frame;
    std::string error;
    ASSERT_TRUE(tools::read_png_rgb(dir.file("frame.png"), frame.rgb, frame.width, frame.height, error)) << error;
    const uint8_t* middle = frame.at(frame.width / 2, frame.height / 2);
    EXPECT_GT(middle[0] + middle[1] + middle[2], 3 * 40);  // the box, not the black background
    EXPECT_EQ(frame.at(0, 0)[0] + frame.at(0, 0)[1] + frame.at(0, 0)[2], 0);
}

}  // namespace
}  // namespace vistrada
