// Scenes animated by tracks inside documents: the tracks' parameters are
// listed by `info` and evaluated by `eval`, the picture follows them, keys
// changed in the document move the scene after a reload, and keys off the
// time grid say so once on stderr.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "effects/png_writer.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/controller.h"
#include "player/document.h"
#include "player/float_parameters.h"
#include "player/layer.h"
#include "player/value_key.h"
#include "scene/animation/kyr_int_rada_controller.h"
#include "scene/animation/kyr_morph_rada_controller.h"
#include "scene/animation/kyr_vector3_rada_controller.h"
#include "scene/core/kyr_stream.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene_player/kyr_opengl_camera.h"
#include "scene_player/scene_parameter_container.h"
#include "scene_player/vantor_player_effect.h"
#include "tests/render/pixels.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "tools/cli/tool_registry.h"

namespace vistrada {
namespace {

using testing::Rgb;

// Builds small scenes in which a red quad is moved or deformed by tracks, saves them, and has the
// tool import, query or render the files. The fixture's helpers form a chain: a scene is written,
// imported into a document, and the document rendered at a given second to a PNG that is read back
// as pixels. Column turns the quad's expected x into a pixel column, which must be red, while a
// column well beside it must not be. One test also opens the document in-process, edits its keys
// and saves a second document for the tool to render. Some commands spell the size as 64x64, so
// they must change together with kSize.
constexpr int kSize = 64;
constexpr Rgb kRed{255, 0, 0};

// Sets the time and the first value; the other values keep the defaults of KyrRadaRawKey. The
// one-value track "shown" uses it as well as the vector tracks.
KyrRadaRawKey XKey(float time, float x) {
    KyrRadaRawKey key;
    key.time = time;
    key.values[0] = x;
    return key;
}

// Returns the pointer it was given, with its concrete type, so that a track can be created and set
// up in one expression and its own methods called afterwards. Tracks passed with exposed = false
// are the ones `info` is expected to list as hidden.
template <class Track>
Track* Linked(Track* track, const char* name, int32_t param_id, bool exposed) {
    track->SetName(name);
    track->SetParamID(param_id);
    track->SetExposed(exposed);
    track->SetHostLinked(true);
    return track;
}

// The camera "front" at z = 5, looking down -z with a 90-degree view.
KyrCameraNode* FrontCamera() {
    auto* camera = new KyrOpenGLCamera(kSize, kSize);
    // At 90 degrees the view reaches tan 45° × 5 = 5 units to either side of the centre in the
    // plane z = 0, where the quads lie. That is the 5 Column divides by, so camera distance, angle
    // and Column must change together.
    camera->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
    camera->SetFOV(90.0f);
    auto* eye = new KyrCameraNode(camera);
    eye->SetName("front");
    eye->Local().translate = {0, 0, 5};
    return eye;
}

class SceneTrackLayers : public ::testing::Test {
protected:
    // A red quad "quad" that its track "move" carries from x = -4 at second
    // 0 to x = 4 at second 8 (keys at `first_key` and 8 s), seen by the
    // camera "front" at z = 5; a hidden track "zoom" on the camera node.
    std::string WriteScene(float first_key = 0.0f) {
        KyrRef<KyrNode> root = new KyrNode();
        KyrCameraNode* eye = FrontCamera();
        auto* zoom = Linked(new KyrVector3RadaController(), "zoom", 1027, false);
        KyrRadaRawKey one = XKey(0.0f, 1.0f);
        // XKey fills x alone, so y and z are set here to make the key (1, 1, 1). With this one key
        // the track has no motion of its own.
        one.values[1] = one.values[2] = 1.0f;
        zoom->RawKeys().Add(1, one);
        eye->AttachController(zoom);
        root->AttachChild(eye);

        auto* quad = new KyrTriMesh();
        quad->SetName("quad");
        // The quad is one unit wide, and 10 units span the 64 columns, so it covers about 6.4
        // columns. A probe more than half a unit from its centre misses it.
        quad->SetData(4, new KyrSmartVector3fDataContainer({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}),
                      nullptr, new KyrSmartColorRGBDataContainer(std::vector<KyrColorRGB>(4, {1, 0, 0})));
        // Both triangles run clockwise as seen from +z; the view's mirrored x reverses that on the
        // screen.
        quad->SetTriangles(2, new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2}));
        quad->AttachEffect(new KyrEffectModel());
        auto* move = Linked(new KyrVector3RadaController(), "move", 1025, true);
        // With first_key = 0 the quad covers 8 units in 8 seconds, so x = seconds - 4; the tests
        // compute their expected columns from this. Another first_key serves to put the key off
        // the time grid.
        move->RawKeys().Add(1, XKey(first_key, -4.0f));
        move->RawKeys().Add(1, XKey(8.0f, 4.0f));
        // Attached before "shown", the order in which `info` lists the two. The re-keying test
        // relies on it when it takes parameter 0 of this gizmo.
        quad->AttachController(move);
        auto* shown = Linked(new KyrIntRadaController(), "shown", 1029, false);
        shown->SetUnit(KyrIntRadaController::kBooleanUnit);
        shown->RawKeys().Add(1, XKey(0.0f, 1.0f));
        quad->AttachController(shown);
        root->AttachChild(quad);

        KyrStream stream;
        stream.Insert(root.Get());
        const std::string path = dir_.file("tracks.scn");
        // EXPECT, because GoogleTest's ASSERT macros cannot be used in a function that returns a
        // value. The other helpers of this fixture do the same, so a test goes on after a failure
        // in one of them.
        EXPECT_TRUE(stream.SaveFile(path.c_str()));
        return path;
    }

    std::string ImportDocument() {
        const std::string doc = dir_.file("tracks.vdoc");
        const auto result =
            testing::run_tool("import " + doc + " --new " + std::to_string(kSize) + "x" + std::to_string(kSize) + " " +
                              WriteScene() + " --layers");
        EXPECT_EQ(result.status, 0) << result.out;
        return doc;
    }

    // The column of the middle row the quad's centre shows at (the view
    // mirrors x).
    static int Column(float x) { return int(std::lround(kSize / 2.0 * (1.0 - x / 5.0))); }

    // Every call writes the same frame.png, but the pixels are read into the returned frame first,
    // so earlier frames stay valid.
    testing::Frame RenderAt(const std::string& doc, double seconds) {
        const std::string png = dir_.file("frame.png");
        const auto result = testing::run_tool("render " + doc + " --time " + std::to_string(seconds) + " -o " + png);
        EXPECT_EQ(result.status, 0) << result.out;
        testing::Frame frame;
        std::string error;
        EXPECT_TRUE(tools::read_png_rgb(png, frame.rgb, frame.width, frame.height, error)) << error;
        return frame;
    }

    testing::TempDir dir_;
};

TEST_F(SceneTrackLayers, InfoListsTheTrackGizmosAndEvalTheirValues) {
    const std::string doc = ImportDocument();
    auto result = testing::run_tool("info " + doc);
    ASSERT_EQ(result.status, 0) << result.out;
    // The count after the gizmo's name includes hidden parameters, as "quad" shows with its 2.
    // "front", whose single parameter is hidden, is marked hidden itself.
    EXPECT_NE(result.out.find("      Scene parameters \"front\", hidden: 1\n        \"zoom\" vector3, hidden\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("      Scene parameters \"quad\": 2\n        \"move\" vector3\n        \"shown\" int, hidden\n"),
              std::string::npos)
        << result.out;

    // 120 BPM, division 4: 2048 ticks a second; second 2 is x = -2.
    result = testing::run_tool("eval " + doc + " --ticks 4096");
    ASSERT_EQ(result.status, 0) << result.out;
    // The track starts at -4 and moves one unit a second, and 4096 ticks are 2 seconds, hence -2.
    // The match stops right there, leaving open how the number's decimals and the other components
    // are printed.
    EXPECT_NE(result.out.find("\"gizmo\":\"quad\",\"parameter\":\"move\",\"type\":4,\"value\":[-2"), std::string::npos)
        << result.out;
}

TEST_F(SceneTrackLayers, ThePictureFollowsTheTrackAndKeysChangedInTheDocumentMoveIt) {
    const std::string doc = ImportDocument();
    for (double seconds : {2.0, 6.0}) {
        const testing::Frame frame = RenderAt(doc, seconds);
        // At second 2, x is -2 and the column is 32 × (1 + 0.4) = 44.8, rounded to 45. At second
        // 6, x is 2 and the column 19, so the quad is seen on both sides of the centre.
        EXPECT_EQ(frame.at(Column(float(seconds) - 4.0f), kSize / 2), kRed) << seconds;
        // 1.5 units beside the centre, clear of the quad's half unit: at second 2 this is column
        // 35.
        EXPECT_NE(frame.at(Column(float(seconds) - 2.5f), kSize / 2), kRed) << seconds;
    }

    // Re-key "move" in the document: the quad now stays at x = 2.
    ClassRegistry registry;
    // The registry has to be filled before it is handed to the loader. Being declared before the
    // document, it is also destroyed after it.
    tools::setup_registry(registry);
    Document document;
    ASSERT_EQ(load_document_file(doc.c_str(), registry, document), 0u);
    auto* player = dynamic_cast<VantorPlayerEffectC*>(document.composition->get_layer(0)->get_effect(0));
    ASSERT_NE(player, nullptr);
    Parameter* move = nullptr;
    // The gizmo is searched by name because the camera's track has a gizmo of its own. The loop
    // stops at the first match, and move stays null if there is none.
    for (int g = 0; g < player->get_gizmo_count() && !move; ++g)
        if (std::string(player->get_gizmo(g)->get_name()) == "quad") move = player->get_gizmo(g)->get_parameter(0);
    ASSERT_NE(move, nullptr);
    Controller* keys = move->get_controller();
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->get_key_count(), 2);
    // Changes x alone; y, z and the key times stay as imported.
    for (int k = 0; k < 2; ++k) keys->value_key(k)->values[0] = 2.0f;
    // The values were written straight into the keys, so the tangents are renewed before the
    // document is saved.
    keys->update_tangents();
    std::vector<uint8_t> bytes;
    ASSERT_EQ(save_document_bytes(document, bytes), 0u);
    const std::string rekeyed = dir_.file("rekeyed.vdoc");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool opens it.
    std::ofstream(rekeyed, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // At these seconds the old keys would put the quad at x = -4 and x = 3, both clear of x = 2.
    // Second 6 would prove nothing, as the old track passes x = 2 there.
    for (double seconds : {0.0, 7.0}) {
        const testing::Frame frame = RenderAt(rekeyed, seconds);
        EXPECT_EQ(frame.at(Column(2.0f), kSize / 2), kRed) << seconds;
        EXPECT_NE(frame.at(Column(-4.0f + float(seconds)), kSize / 2), kRed) << seconds;
    }
}

TEST_F(SceneTrackLayers, KeysOffTheGridSayItOnceOnStderrAndLeaveTheSceneAsLoaded) {
    // The scene renderer's grid: 512 / (4 × 4) = 32 ticks, 1/64 s.
    const std::string scene = WriteScene(0.001f);
    // The first key at 0.001 s is 0.064 of a 1/64 s step and so falls between grid points, while
    // the key at 8 s lies exactly on step 512.
    const auto result = testing::run_tool("scene render " + scene + " --time 4 --size 64x64 -o " + dir_.file("a.png"));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string warning =
        "Error: Animation track: quad: move has invalid vistrada timing synchronization.\nYou must export the "
        "scene from MAX with the same settings as you have in demo properties in vistrada.\n";
    const size_t at = result.out.find(warning);
    ASSERT_NE(at, std::string::npos) << result.out;
    // Searching again from one character after the first hit finds any repetition of the message.
    EXPECT_EQ(result.out.find(warning, at + 1), std::string::npos) << "once";
    testing::Frame frame;
    std::string error;
    ASSERT_TRUE(tools::read_png_rgb(dir_.file("a.png"), frame.rgb, frame.width, frame.height, error)) << error;
    EXPECT_EQ(frame.at(kSize / 2, kSize / 2), kRed) << "the quad stays where it was saved, at x = 0";
}

// A quad whose 400 vertices (4 drawn, the rest at its corner: enough for a
// vertex buffer, which morphing makes dynamic) morph from x = -2 at second 0
// to x = 2 at second 1.
TEST_F(SceneTrackLayers, AMorphingMeshDeformsOnTheScreen) {
    constexpr int kVertices = 400;
    // Returns 400 points whatever x is, so the mesh and both morph targets have equal vertex
    // counts. All of them start at the lower left corner; points 1 to 3 are then moved to the
    // other corners, and the triangles use 0 to 3.
    auto quad_at = [](float x) {
        std::vector<KyrVector3f> points(kVertices, {x - 0.5f, -0.5f, 0});
        points[1] = {x + 0.5f, -0.5f, 0};
        points[2] = {x + 0.5f, 0.5f, 0};
        points[3] = {x - 0.5f, 0.5f, 0};
        return points;
    };
    KyrRef<KyrNode> root = new KyrNode();
    KyrCameraNode* eye = FrontCamera();
    root->AttachChild(eye);
    auto* quad = new KyrTriMesh();
    quad->SetName("blob");
    // The mesh itself is saved at x = 0, away from both targets, so red at the ends of the
    // movement shows that the morph was applied.
    quad->SetData(kVertices, new KyrSmartVector3fDataContainer(quad_at(0.0f)), nullptr,
                  new KyrSmartColorRGBDataContainer(std::vector<KyrColorRGB>(kVertices, {1, 0, 0})));
    quad->SetTriangles(2, new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2}));
    quad->AttachEffect(new KyrEffectModel());
    auto* morph = Linked(new KyrMorphRadaController(), "blend", 0, false);
    morph->SetKeyKind(2);
    // Weights go by the order in which targets are added: the first weight belongs to x = -2, the
    // second to x = 2.
    morph->AddTarget(new KyrSmartVector3fDataContainer(quad_at(-2.0f)));
    morph->AddTarget(new KyrSmartVector3fDataContainer(quad_at(2.0f)));
    KyrMorphRadaController::RawKey from, to;
    // The weights add up to 1 in both keys. Half way they are 0.5 and 0.5, which puts the quad at
    // -2 × 0.5 + 2 × 0.5 = 0.
    from.weights = {1.0f, 0.0f};
    to.time = 1.0f;
    to.weights = {0.0f, 1.0f};
    morph->SetRawKeys({from, to});
    quad->AttachController(morph);
    root->AttachChild(quad);
    KyrStream stream;
    stream.Insert(root.Get());
    const std::string scene = dir_.file("morph.scn");
    ASSERT_TRUE(stream.SaveFile(scene.c_str()));

    // Drawn by the scene renderer from the file, and by the player from a
    // document, whose meshes have buffer objects.
    const std::string doc = dir_.file("morph.vdoc");
    const auto imported = testing::run_tool("import " + doc + " --new 64x64 " + scene + " --layers");
    ASSERT_EQ(imported.status, 0) << imported.out;
    for (float seconds : {0.0f, 0.5f, 1.0f}) {
        const std::string png = dir_.file("morph.png");
        const auto result = testing::run_tool("scene render " + scene + " --time " + std::to_string(seconds) +
                                              " --size 64x64 -o " + png);
        ASSERT_EQ(result.status, 0) << result.out;
        testing::Frame from_file;
        std::string error;
        ASSERT_TRUE(tools::read_png_rgb(png, from_file.rgb, from_file.width, from_file.height, error)) << error;
        // Gives x = -2, 0 and 2 for the three times, that is columns 45, 32 and 19.
        const float x = -2.0f + 4.0f * seconds;
        // Both ways of drawing must pass the same checks. They write different PNG files, and
        // from_file has been read before RenderAt runs.
        for (const testing::Frame& frame : {from_file, RenderAt(doc, seconds)}) {
            EXPECT_EQ(frame.at(Column(x), kSize / 2), kRed) << seconds;
            EXPECT_NE(frame.at(Column(x + 1.5f), kSize / 2), kRed) << seconds;
            // Probing both sides shows that the quad moved as a whole: one stretched between the
            // two targets would be red here too.
            EXPECT_NE(frame.at(Column(x - 1.5f), kSize / 2), kRed) << seconds;
        }
    }
}

}  // namespace
}  // namespace vistrada
