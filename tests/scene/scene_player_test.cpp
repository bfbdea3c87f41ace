// The scene in the timeline: the scene importer's document storage and camera
// list, the scene parameter gizmos, and documents with scene layers drawn
// headless at several ticks through the player effect.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "device/opengl_device.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/time_context.h"
#include "scene/animation/kyr_keyframe_controller.h"
#include "scene/core/kyr_stream.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/textures/kyr_image.h"
#include "scene/textures/kyr_texture.h"
#include "scene_player/kyr_opengl_camera.h"
#include "scene_player/scene_parameter_container.h"
#include "scene_player/vantor_player_effect.h"
#include "scene_player/vantor_scene_importer.h"
#include "tests/render/pixels.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"
#include "effects/png_writer.h"
#include "tests/support/deformed_scene.h"
#include "scene/cameras/kyr_camera.h"
#include "tools/rendering/frame_renderer.h"
#include "tools/authoring/image_document.h"
#include "tools/cli/tool_registry.h"

namespace vistrada {
namespace {

using testing::Rgb;

// Builds small scenes in memory, saves them to a temporary folder and reads them back through the
// importer, a document or the command-line tool. The scene builders feed SaveScene, whose returned
// path goes to import_file or into a tool's arguments. Layer tests put the imported scene in a
// document, add players over it and then render; command tests run the tool and read back the PNG
// it wrote. Pixel checks work out the column of a world x by hand, so camera distance, field of
// view, quad size and key times have to change together with the expected numbers.
constexpr int kSize = 64;
constexpr Rgb kRed{255, 0, 0};

// ---- Scenes built here ----

KyrTriMesh* RedQuad(float half) {
    // The mesh comes back as a raw pointer that no KyrRef holds yet; the callers attach it to a
    // node, which keeps it from then on.
    auto* mesh = new KyrTriMesh();
    mesh->SetName("quad");
    mesh->SetData(4,
                  new KyrSmartVector3fDataContainer({{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}),
                  nullptr, new KyrSmartColorRGBDataContainer(std::vector<KyrColorRGB>(4, {1, 0, 0})));
    // Clockwise seen from +z in world coordinates, which becomes counter-clockwise on the screen
    // because the view mirrors x.
    mesh->SetTriangles(2, new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2}));
    // Geometry reaches the screen through its effects, so without this one the quad would leave no
    // pixels.
    mesh->AttachEffect(new KyrEffectModel());
    return mesh;
}

KyrCameraNode* CameraAt(const char* name, KyrVector3f location, KyrQuaternion rotation) {
    auto* camera = new KyrOpenGLCamera(kSize, kSize);
    // With 90 degrees across, a camera at distance d sees x and y from -d to d on the plane z = 0.
    // Column() divides by the distance on the strength of this.
    camera->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
    camera->SetFOV(90.0f);
    auto* node = new KyrCameraNode(camera);
    node->SetName(name);
    node->Local().translate = location;
    node->Local().rotate = rotation;
    return node;
}

// A root with a group holding the camera "far" (at z = 10), the camera
// "front" (at z = 5) after it, both looking down -z, and a red quad that
// moves from x = -4 at second 0 to x = 4 at second 8.
KyrRef<KyrNode> MovingQuadScene() {
    KyrRef<KyrNode> root = new KyrNode();
    // The group is attached before "front", so a depth-first walk meets "far" first: camera 0 is
    // "far" and camera 1 is "front". The players below choose their cameras by these numbers.
    auto* group = new KyrNode();
    group->AttachChild(CameraAt("far", {0, 0, 10}, {1, 0, 0, 0}));
    root->AttachChild(group);
    root->AttachChild(CameraAt("front", {0, 0, 5}, {1, 0, 0, 0}));
    KyrTriMesh* quad = RedQuad(0.5f);
    auto* keys = new KyrKeyframeController();
    keys->SetTimeRange(0, 8);
    // Eight units in eight seconds, so x = -4 + t: second 2 puts the quad at x = -2 and second 4
    // in the middle.
    keys->SetTranslateKeys({0, 8}, {{-4, 0, 0}, {4, 0, 0}});
    quad->AttachController(keys);
    root->AttachChild(quad);
    return root;
}

// Returns the path it was given, so a call can stand inside import_file's arguments. Callers may
// pass Get() of a temporary KyrRef: the temporary lives until the end of the full expression, and
// the save is over by then. A failed save is reported but does not stop the test.
std::string SaveScene(KyrNode* root, const std::string& path) {
    KyrStream stream;
    stream.Insert(root);
    EXPECT_TRUE(stream.SaveFile(path.c_str()));
    return path;
}

// ---- The importer ----

class SceneImporter : public ::testing::Test {
protected:
    testing::TempDir dir_;
};

// The document's bytes of one scene importable, and the importable loaded
// back from them.
std::vector<uint8_t> SaveImporter(VantorSceneImporterC& importer) {
    ChunkWriter writer;
    // LoadImporter opens the bytes with this same tag and steps into the one outer chunk before it
    // loads, so the two functions have to change together.
    writer.open_memory("TEST", 4);
    writer.begin_chunk(0x77, 1);
    EXPECT_EQ(importer.save(&writer), 0u);
    writer.end_chunk();
    return writer.data();
}

// Hands back the load status unchecked, because one test expects a refusal. The message receives
// only the reader's first message, and keeps its old value when there is none.
uint32_t LoadImporter(const std::vector<uint8_t>& bytes, VantorSceneImporterC& importer, std::string* message = nullptr) {
    MemoryChunkReader reader(nullptr);
    EXPECT_EQ(reader.open_memory(bytes.data(), bytes.size(), "TEST", 4), 0u);
    EXPECT_EQ(reader.open_chunk(), 0u);
    const uint32_t status = importer.load(&reader);
    if (message && reader.get_message_count() > 0) *message = reader.get_message(0);
    return status;
}

TEST_F(SceneImporter, CamerasAreListedDepthFirstAndTheDocumentKeepsTheScene) {
    VantorSceneImporterC importer;
    ASSERT_TRUE(importer.import_file(SaveScene(MovingQuadScene().Get(), dir_.file("a.scn")).c_str(), nullptr));
    ASSERT_EQ(importer.get_camera_count(), 2);
    EXPECT_STREQ(importer.get_camera(0)->GetName(), "far");  // inside the group, which comes first
    EXPECT_STREQ(importer.get_camera(1)->GetName(), "front");
    // One past the last camera gives null, not an error.
    EXPECT_EQ(importer.get_camera(2), nullptr);
    // Group, its camera, the other camera and the quad (empty child slots
    // hold no object).
    EXPECT_EQ(std::string(importer.get_info()).rfind("4 nodes | disk ", 0), 0u) << importer.get_info();
    // Frames 10 to 70 are 60 frames, two seconds at 30 a second, which the duration check below
    // relies on. No getter is asked about the 7; only the byte comparison of the second save
    // covers it.
    importer.set_timing(30, 7, 10, 70);

    const std::vector<uint8_t> bytes = SaveImporter(importer);
    VantorSceneImporterC loaded;
    ASSERT_EQ(LoadImporter(bytes, loaded), 0u);
    EXPECT_STREQ(loaded.get_filename(), dir_.file("a.scn").c_str());
    EXPECT_EQ(loaded.get_frame_rate(), 30);
    EXPECT_EQ(loaded.get_first_frame(), 10);
    EXPECT_EQ(loaded.get_last_frame(), 70);
    EXPECT_EQ(loaded.get_camera_count(), 2);
    EXPECT_STREQ(loaded.get_info(), importer.get_info());
    EXPECT_EQ(SaveImporter(loaded), bytes);  // the stored value comes back too

    TimeContext time(120, 4, 4);
    // The duration takes no context as an argument, so one is set beforehand, and the expected
    // ticks are worked out with the same one.
    SetSceneTimeContext(&time);
    EXPECT_EQ(loaded.get_duration(), int32_t(time.convert_frames_to_ticks(60, 30)));
    // The label is the first frame's number, 10, and not its time of a third of a second.
    EXPECT_EQ(loaded.get_start_label(), 10.0f);
}

TEST_F(SceneImporter, AStreamWithoutANodeLoadsWithoutARoot) {
    KyrRef<KyrTexture> texture = new KyrTexture();
    KyrStream stream;
    // The file itself is valid, but its only object is a texture, which cannot serve as the root.
    // The import therefore fails for another reason than the missing file further down.
    stream.Insert(texture.Get());
    ASSERT_TRUE(stream.SaveFile(dir_.file("t.scn").c_str()));
    VantorSceneImporterC importer;
    EXPECT_FALSE(importer.import_file(dir_.file("t.scn").c_str(), nullptr));
    EXPECT_EQ(importer.get_root(), nullptr);
    EXPECT_EQ(importer.get_camera_count(), 0);
    EXPECT_FALSE(importer.import_file(dir_.file("missing.scn").c_str(), nullptr));
    EXPECT_FALSE(importer.get_load_error().empty());
}

TEST_F(SceneImporter, ABodyLongerThanItsChunkIsARefusedRead) {
    VantorSceneImporterC importer;
    ASSERT_TRUE(importer.import_file(SaveScene(MovingQuadScene().Get(), dir_.file("a.scn")).c_str(), nullptr));
    std::vector<uint8_t> bytes = SaveImporter(importer);
    // The body size follows the body chunk's 12-byte header.
    const std::vector<uint8_t> head = {0x00, 0x20, 0, 0, 104, 0, 0, 0};
    // The search pattern is only the first eight of the header's twelve bytes, so at[12] is the
    // first byte after the header.
    auto at = std::search(bytes.begin(), bytes.end(), head.begin(), head.end());
    ASSERT_NE(at, bytes.end());
    // Together the four bytes are 0x7FFFFFFF, least significant first: the largest size that is
    // still positive as a signed 32-bit number. The refusal then has to come from comparing it
    // with the chunk's end, not from its sign.
    at[12] = 0xFF;
    at[13] = 0xFF;
    at[14] = 0xFF;
    at[15] = 0x7F;
    VantorSceneImporterC loaded;
    std::string message;
    EXPECT_EQ(LoadImporter(bytes, loaded, &message), 5u);
    EXPECT_NE(message.find("runs past its chunk"), std::string::npos) << message;
    // A refused load leaves no partly read scene behind.
    EXPECT_EQ(loaded.get_root(), nullptr);
}

// ---- The scene parameter gizmos ----

TEST(SceneParameters, GizmosKeepTheirKeysListByNameAndHideWhatIsHidden) {
    SceneParameterContainer container;
    // Keys are handed out from 1000 in the order in which names are first asked for, and a known
    // name gets its old key back. The order of the list is separate from this: "bark" has the
    // later key but comes first.
    EXPECT_EQ(container.lookup_gizmo("wood"), 1000);
    EXPECT_EQ(container.lookup_gizmo("bark"), 1001);
    EXPECT_EQ(container.lookup_gizmo("wood"), 1000);
    ASSERT_EQ(container.get_gizmo_count(), 2);
    EXPECT_STREQ(container.get_gizmo(0)->get_name(), "bark");  // by name, not by key

    auto* shown = new FloatParameter(nullptr, 0, "Shown", 1, {0});
    auto* hidden = new FloatParameter(nullptr, 0, "Hidden", 1, {0});
    // Returning 0 means that the container has taken the parameter over. The entry is found again
    // by its first two numbers, here 7 and 1; the third is the key of the gizmo it belongs to.
    EXPECT_EQ(container.add_entry(7, 1, 1000, shown, true), 0);
    EXPECT_EQ(container.add_entry(8, 1, 1001, hidden, false), 0);
    // Refused: the caller keeps the parameter.
    auto* refused = new FloatParameter();
    // 4242 is not a key that lookup_gizmo has handed out, so there is no gizmo to hold the entry.
    EXPECT_EQ(container.add_entry(9, 1, 4242, refused, true), -1);
    release_object(refused);
    EXPECT_EQ(container.find_entry(7, 1), shown);
    EXPECT_EQ(container.find_entry(8, 1), hidden);
    // Both numbers have to match; 8 alone does not find the entry stored under 8 and 1.
    EXPECT_EQ(container.find_entry(8, 2), nullptr);
    // Called once the entries are in, and before the flags are read. "bark" has only an entry
    // added as not shown, so the whole gizmo counts as hidden; "wood" has a shown one.
    container.finish();
    EXPECT_TRUE(container.get_gizmo(0)->get_flags() & SceneParameterContainer::kHiddenFlag);   // "bark"
    EXPECT_FALSE(container.get_gizmo(1)->get_flags() & SceneParameterContainer::kHiddenFlag);  // "wood"

    ChunkWriter writer;
    writer.open_memory("TEST", 4);
    writer.begin_chunk(1, 1);
    ASSERT_EQ(container.save(&writer), 0u);
    writer.end_chunk();
    SceneParameterContainer loaded;
    MemoryChunkReader reader(nullptr);
    ASSERT_EQ(reader.open_memory(writer.data().data(), writer.data().size(), "TEST", 4), 0u);
    ASSERT_EQ(reader.open_chunk(), 0u);
    ASSERT_EQ(loaded.load(&reader), 0u);
    EXPECT_EQ(loaded.get_counter(), 2);
    ASSERT_NE(loaded.find_entry(7, 1), nullptr);
    EXPECT_STREQ(loaded.find_entry(7, 1)->get_name(), "Shown");
    EXPECT_EQ(loaded.lookup_gizmo("bark"), 1001);
    // The counter is saved with the names, so numbering goes on at 1000 + 2 and a new name cannot
    // take the key of a loaded one.
    EXPECT_EQ(loaded.lookup_gizmo("new"), 1002);

    // Clearing drops the counter along with the entries: the next name starts at 1000 again.
    container.clear();
    EXPECT_EQ(container.lookup_gizmo("again"), 1000);
}

// ---- Scene layers drawn headless ----

template <typename T>
T& parameter(Effect& effect, int gizmo, uint32_t id) {
    // Neither the lookup nor the cast is checked: the gizmo must hold that id, and T must be the
    // parameter's real type. On a player, gizmo 0 is the transform and gizmo 1 the attributes;
    // those of the scene's own parameters follow from 2.
    return static_cast<T&>(*effect.get_gizmo(gizmo)->find_parameter(id));
}

// A 64 x 64 document whose scene layers show the moving quad.
class SceneLayers : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is filled first, since starting the document, adding layers and loading a
        // document all draw on it.
        tools::setup_registry(registry_);
        ASSERT_TRUE(tools::start_document(registry_, document_, kSize, kSize));
        // The composition has to reach past the latest second that a test renders, which is 6.
        document_.composition->set_length(1 << 24);
        auto* importer = new VantorSceneImporterC();
        ASSERT_TRUE(importer->import_file(SaveScene(MovingQuadScene().Get(), dir_.file("a.scn")).c_str(), nullptr));
        // The handle is kept because AddPlayer makes its layers from scene_; a test that assigns
        // another handle gets players of that scene instead.
        scene_ = document_.file_list->add_importable(importer, -1);
    }

    // A layer with a player effect over the box of that centre and size.
    VantorPlayerEffectC& AddPlayer(int camera, Vector2 centre = {kSize / 2.0f, kSize / 2.0f},
                                   Vector2 size = {kSize, kSize}) {
        auto* effect = static_cast<VantorPlayerEffectC*>(tools::add_image_layer(registry_, document_, scene_, "scene"));
        // The position is the centre of the box, not a corner: centre 16 with width 32 covers
        // columns 0 to 32.
        parameter<Vector2Parameter>(*effect, 0, VantorTransformGizmo::kPosition).set(0, {centre.x, centre.y});
        parameter<Vector2Parameter>(*effect, 1, VantorAttributesGizmo::kSize).set(0, {size.x, size.y});
        // A camera is chosen by its place in the importer's depth-first list: 0 is "far", 1 is
        // "front".
        parameter<IntParameter>(*effect, 1, VantorAttributesGizmo::kCamera).set_value(0, camera);
        return *effect;
    }

    testing::Frame Render(double seconds) {
        // The renderer is made at the first call and then kept. It works on the live document, so
        // a parameter changed between two calls, as in the missing camera test, shows in the next
        // frame.
        if (!renderer_) {
            renderer_ = std::make_unique<tools::FrameRenderer>(document_);
            std::string error;
            EXPECT_TRUE(renderer_->open(0, 0, error)) << error;
        }
        testing::Frame frame;
        frame.rgb = renderer_->render(tools::tick_at_seconds(seconds, renderer_->time_context()), frame.width,
                                      frame.height);
        return frame;
    }

    // The column where a camera at that distance shows world x (the view
    // mirrors x).
    static int Column(float x, float distance) { return int(std::lround(kSize / 2.0 * (1.0 - x / distance))); }
    // For example x = -3 gives 32 × (1 + 0.6) = 51.2, column 51, while "far" at distance 10 shows
    // the same point at 41.6, column 42.
    static int FrontColumn(float x) { return Column(x, 5.0f); }

    testing::TempDir dir_;
    ClassRegistry registry_;
    Document document_;
    FileHandle* scene_ = nullptr;
    // Declared after document_, which it is built on, so that it is destroyed before it.
    std::unique_ptr<tools::FrameRenderer> renderer_;
};

TEST_F(SceneLayers, TheKeyframedQuadIsWhereItsKeysPutItAtEachTick) {
    AddPlayer(1);
    for (double seconds : {0.0, 2.0, 4.0, 6.0}) {
        SCOPED_TRACE("second " + std::to_string(seconds));
        const testing::Frame frame = Render(seconds);
        const float x = float(-4.0 + seconds);
        // At second 2 the centre is at x = -2, column 45. The quad is one unit wide, 6.4 pixels
        // from this distance, so rounding to a whole column stays inside it.
        EXPECT_EQ(frame.at(FrontColumn(x), kSize / 2), kRed);
        // 1.5 units from the centre is a full unit clear of the quad's edge; at second 2 that is
        // column 35.
        EXPECT_NE(frame.at(FrontColumn(x + 1.5f), kSize / 2), kRed);
        EXPECT_NE(frame.at(FrontColumn(x - 1.5f), kSize / 2), kRed);
    }
}

TEST_F(SceneLayers, TimeScaleAndShiftMapFrameTimeToSceneTime) {
    VantorPlayerEffectC& player = AddPlayer(1);
    parameter<FloatParameter>(player, 0, VantorTransformGizmo::kTimeScale).set(0, {2});
    // The scale applies before the shift: 3 × 2 + 1 = 7. The other order would give second 8 and x
    // = 4, whose quad covers about columns 3 to 9 and misses column 13, the one tested.
    parameter<FloatParameter>(player, 0, VantorTransformGizmo::kTimeShift).set(0, {1});
    // Framework second 3 shows scene second 7: x = 3.
    EXPECT_EQ(Render(3.0).at(FrontColumn(3.0f), kSize / 2), kRed);
}

TEST_F(SceneLayers, ChoosingTheSceneLabelsTheCamerasAndAMissingCameraDrawsNothing) {
    VantorPlayerEffectC& player = AddPlayer(0);
    auto& camera = parameter<IntParameter>(player, 1, VantorAttributesGizmo::kCamera);
    ASSERT_EQ(camera.get_label_count(), 2);
    EXPECT_STREQ(camera.get_label_text(0), "far");
    EXPECT_STREQ(camera.get_label_text(1), "front");
    // The maximum is the number of cameras, not the last index, which is 1.
    EXPECT_EQ(camera.get_max(), 2);
    // Second 1: x = -3, seen from 10 units away.
    EXPECT_EQ(Render(1.0).at(Column(-3.0f, 10.0f), kSize / 2), kRed);
    // Through "front" the quad would be in column 51. Finding it in 42 and not here tells the two
    // cameras apart.
    EXPECT_NE(Render(1.0).at(FrontColumn(-3.0f), kSize / 2), kRed);
    camera.set_value(0, 5);
    const testing::Frame frame = Render(1.0);
    // Steps of four cannot jump over the quad: at second 1 it would cover columns 40 to 43 through
    // "far" and 48 to 54 through "front".
    for (int x = 0; x < kSize; x += 4) EXPECT_NE(frame.at(x, kSize / 2), kRed);
}

TEST_F(SceneLayers, TwoPlayersDrawThroughTheirOwnCamerasIntoTheirOwnBoxes) {
    // The first player has the left half and the second the right, so the middles of their views
    // are columns 16 and 48.
    AddPlayer(1, {kSize / 4.0f, kSize / 2.0f}, {kSize / 2.0f, kSize});
    AddPlayer(0, {kSize * 3 / 4.0f, kSize / 2.0f}, {kSize / 2.0f, kSize});
    // Scene second 4: x = 0, in the middle of both views.
    const testing::Frame frame = Render(4.0);
    EXPECT_EQ(frame.at(kSize / 4, kSize / 2), kRed);
    EXPECT_EQ(frame.at(kSize * 3 / 4, kSize / 2), kRed);
    // Column 32 is where the two boxes meet. Red here would mean that a player had drawn across
    // the whole frame instead of into its box.
    EXPECT_NE(frame.at(kSize / 2, kSize / 2), kRed);
}

TEST_F(SceneLayers, APlayerKeepsItsSceneParametersAcrossSaveAndLoad) {
    // A textured quad publishes its image as a parameter of the gizmo named
    // after its texture.
    KyrRef<KyrNode> root = MovingQuadScene();
    auto* textures = new KyrTextureState();
    auto* texture = new KyrTexture(new KyrImage("wood.png"));
    // The texture and its image have different names on purpose of the check: the gizmo must be
    // called "bark", not "wood.png".
    texture->SetName("bark");
    textures->SetTexture(0, texture);
    root->SetState(textures);
    auto* importer = new VantorSceneImporterC();
    ASSERT_TRUE(importer->import_file(SaveScene(root.Get(), dir_.file("b.scn")).c_str(), nullptr));
    // Replaces the handle from SetUp, so that the player below shows the textured scene.
    scene_ = document_.file_list->add_importable(importer, -1);
    VantorPlayerEffectC& player = AddPlayer(1);
    ASSERT_EQ(player.get_gizmo_count(), 3);
    EXPECT_STREQ(player.get_gizmo(2)->get_name(), "bark");

    std::vector<uint8_t> bytes;
    ASSERT_EQ(save_document_bytes(document_, bytes), 0u);
    Document loaded;
    ASSERT_EQ(load_document_memory(bytes.data(), bytes.size(), registry_, loaded), 0u);
    // A layer effect of another class gives null here, which the next line reports before anything
    // is read from it.
    auto* again = dynamic_cast<VantorPlayerEffectC*>(loaded.composition->get_layer(0)->get_effect(0));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->get_gizmo_count(), 3);
    EXPECT_STREQ(again->get_gizmo(2)->get_name(), "bark");
    EXPECT_EQ(again->scene_parameters().lookup_gizmo("bark"), 1000);
}

// ---- vistrada scene render ----

class SceneRenderCommand : public ::testing::Test {
protected:
    // A quad in front of a plain camera "eye" at z = 5 (or no camera), with
    // a texture "wood.png" when asked.
    std::string WriteScene(bool with_camera, bool textured = false) {
        KyrRef<KyrNode> root = new KyrNode();
        if (with_camera) {
            auto* camera = new KyrCamera();
            camera->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
            camera->SetFOV(90.0f);
            auto* node = new KyrCameraNode(camera);
            node->SetName("eye");
            node->Local().translate = {0, 0, 5};
            root->AttachChild(node);
        }
        KyrTriMesh* quad = RedQuad(1.0f);
        // RedQuad gives no texture coordinates, so the data is set again with the same vertices
        // and colours and one coordinate set that spans the image once.
        quad->SetData(4, quad->GetVertices(), nullptr, quad->GetColors(),
                      {new KyrSmartVector2fDataContainer({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
        if (textured) {
            auto* textures = new KyrTextureState();
            // The tests write the file as "wood.png", so a green quad also shows that the image is
            // found despite the ".001" at the end of its name.
            auto* texture = new KyrTexture(new KyrImage("wood.png.001"));
            textures->SetTexture(0, texture);
            quad->SetState(textures);
        }
        root->AttachChild(quad);
        return SaveScene(root.Get(), dir_.file("scene.scn"));
    }
    testing::Frame ReadFrame(const std::string& path) {
        testing::Frame frame;
        std::string error;
        EXPECT_TRUE(tools::read_png_rgb(path, frame.rgb, frame.width, frame.height, error)) << error;
        return frame;
    }
    testing::TempDir dir_;
};

TEST_F(SceneRenderCommand, DrawsThroughTheFirstCameraOnTheChosenBackground) {
    const std::string scene = WriteScene(true);
    const auto result = testing::run_tool("scene render " + scene + " --size 64x48 --background 0,0,1 -o " +
                                          dir_.file("a.png"));
    ASSERT_EQ(result.status, 0) << result.out;
    const testing::Frame frame = ReadFrame(dir_.file("a.png"));
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    EXPECT_EQ(frame.at(32, 24), kRed);
    // Background components run from 0 to 1, so 0,0,1 is full blue. The quad covers only the
    // middle, which leaves the corner to the background.
    EXPECT_EQ(frame.at(1, 1), (Rgb{0, 0, 255}));
}

TEST_F(SceneRenderCommand, ASceneWithoutCamerasIsFramedAndSaysSo) {
    const auto result = testing::run_tool("scene render " + WriteScene(false) + " --size 32x32 -o " + dir_.file("a.png"));
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("default camera"), std::string::npos) << result.out;
    const testing::Frame frame = ReadFrame(dir_.file("a.png"));
    EXPECT_EQ(frame.at(16, 16), kRed);
    EXPECT_EQ(frame.at(0, 0), (Rgb{255, 255, 255}));  // the renderer's white, around the whole scene
}

TEST_F(SceneRenderCommand, ImagesComeFromFilesBesideTheScene) {
    const std::string scene = WriteScene(true, true);
    std::vector<uint8_t> pixels(4 * 4 * 3, 0);
    for (size_t i = 1; i < pixels.size(); i += 3) pixels[i] = 255;  // green
    std::string error;
    ASSERT_TRUE(tools::write_png_rgb(dir_.file("wood.png"), pixels, 4, 4, error)) << error;
    const auto result = testing::run_tool("scene render " + scene + " --size 32x32 -o " + dir_.file("a.png"));
    ASSERT_EQ(result.status, 0) << result.out;
    // A texture's default apply mode replaces the red of the vertices.
    EXPECT_EQ(ReadFrame(dir_.file("a.png")).at(16, 16), (Rgb{0, 255, 0}));
}

TEST_F(SceneRenderCommand, SkinnedIKDrivenAndParticleScenesDrawWhereTheirGeometryIs) {
    KyrRef<KyrNode> root = testing::MakeDeformedScene();
    const std::string scene = SaveScene(root.Get(), dir_.file("deformed.scn"));
    const auto result = testing::run_tool("scene render " + scene + " --size 64x64 --background 0,0,0 -o " +
                                          dir_.file("a.png"));
    ASSERT_EQ(result.status, 0) << result.out;
    const testing::Frame frame = ReadFrame(dir_.file("a.png"));
    // The eye at z = 10 sees 10 tan 30 units either side of the middle of
    // the plane z = 0, mirrored in x.
    const auto pixel = [](float x, float y) {
        // About 5.77 units. The spark at (2, 2) then falls in column 32 × (1 - 0.346) = 20 and row
        // 32 × (1 + 0.346) = 43, both cut to whole pixels.
        const float half_width = 10.0f * std::tan(3.14159265f / 6.0f);
        return std::pair<int, int>{int((1.0f - x / half_width) * 32.0f), int((1.0f + y / half_width) * 32.0f)};
    };
    const auto spark = pixel(2, 2);
    EXPECT_EQ(frame.at(spark.first, spark.second), (Rgb{255, 255, 0}));  // the first particle's colour
    const auto strip = pixel(0.3f, 0.4f);
    const Rgb orange = frame.at(strip.first, strip.second);
    EXPECT_EQ(orange.r, 255);
    EXPECT_NEAR(orange.g, 128, 1);
    const auto inactive = pixel(2.5f, 3);  // the third particle is beyond the active quantity
    EXPECT_EQ(frame.at(inactive.first, inactive.second), (Rgb{0, 0, 0}));

    // Over time the controllers move things: frames differ.
    const auto frames = testing::run_tool("scene render " + scene + " --size 32x32 --frames 0:2:1 -o " + dir_.file("f"));
    ASSERT_EQ(frames.status, 0) << frames.out;
    EXPECT_NE(ReadFrame(dir_.file("f/frame_000000.png")).rgb, ReadFrame(dir_.file("f/frame_000002.png")).rgb);
}

TEST_F(SceneRenderCommand, FramesGoIntoAFolderAndBadChoicesAreRefused) {
    const std::string scene = WriteScene(true);
    // Start, end and step, with the end included: times 0, 0.5 and 1 make three frames. Files are
    // numbered by position and not by time, so the last is 000002.
    auto result = testing::run_tool("scene render " + scene + " --size 16x16 --frames 0:1:0.5 -o " + dir_.file("f"));
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(std::filesystem::exists(dir_.file("f/frame_000002.png")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("f/frame_000003.png")));

    struct Case {
        const char* arguments;
        int status;
        const char* says;
    };
    // A refused argument ends with status 64 and the output names the option or the camera; a
    // scene that cannot be read ends with 3, as checked after the loop.
    const Case cases[] = {
        {"--camera side", 64, "no camera 'side' (cameras: 0 'eye')"},
        {"--camera 3", 64, "no camera '3'"},
        {"--time nan", 64, "--time"},
        {"--frames 2:1:1", 64, "--frames"},
        {"--background 2,0,0", 64, "--background"},
        {"--size 0x10", 64, "--size"},
    };
    for (const Case& c : cases) {
        result = testing::run_tool("scene render " + scene + " " + c.arguments + " -o " + dir_.file("x.png"));
        EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.out;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
        // The cases share one output path, so a file left by any of them would show up here.
        EXPECT_FALSE(std::filesystem::exists(dir_.file("x.png")));
    }
    result = testing::run_tool("scene render " + dir_.file("missing.scn") + " -o " + dir_.file("x.png"));
    EXPECT_EQ(result.status, 3) << result.out;
}

TEST_F(SceneRenderCommand, ImportMakesADocumentWithASceneLayerInOneCommand) {
    const std::string scene = WriteScene(true, true);
    std::vector<uint8_t> pixels(4 * 4 * 3, 0);
    for (size_t i = 1; i < pixels.size(); i += 3) pixels[i] = 255;  // green
    std::string error;
    ASSERT_TRUE(tools::write_png_rgb(dir_.file("wood.png"), pixels, 4, 4, error)) << error;
    const std::string doc = dir_.file("scene.vdoc");
    auto result = testing::run_tool("import " + doc + " --new 64x48 " + scene + " --layers");
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("VLM Vantor Scene"), std::string::npos) << result.out;
    // The command names only the scene; the image is brought in because the scene's texture refers
    // to it.
    EXPECT_NE(result.out.find("VLM PNG Image \"" + dir_.file("wood.png")), std::string::npos) << result.out;

    result = testing::run_tool("info " + doc);
    ASSERT_EQ(result.status, 0) << result.out;
    // The camera node and the quad; the root is not counted.
    EXPECT_NE(result.out.find("2 nodes | disk"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("VLM Vantor Player"), std::string::npos) << result.out;

    // The texture's image is a scene parameter of the player, holding the
    // imported file.
    result = testing::run_tool("eval " + doc + " --ticks 0");
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("\"parameter\":\"Image\",\"type\":7,\"value\":{\"file\":1"), std::string::npos)
        << result.out;

    result = testing::run_tool("render " + doc + " --tick 0 -o " + dir_.file("frame.png"));
    ASSERT_EQ(result.status, 0) << result.out;
    const testing::Frame frame = ReadFrame(dir_.file("frame.png"));
    EXPECT_EQ(frame.at(32, 24), (Rgb{0, 255, 0}));  // the textured quad in the middle

    // The document's description carries the scene; building it again gives
    // the same bytes.
    result = testing::run_tool("unpack " + doc + " " + dir_.file("described"));
    ASSERT_EQ(result.status, 0) << result.out;
    result = testing::run_tool("build " + dir_.file("described/document.json") + " -o " + dir_.file("again.vdoc"));
    ASSERT_EQ(result.status, 0) << result.out;
    // Binary mode and stream buffer iterators take the bytes as they are, with no newline
    // translation and no skipped whitespace, so the comparison covers the whole file.
    std::ifstream a(doc, std::ios::binary), b(dir_.file("again.vdoc"), std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(a)), {}), second((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace vistrada
