// The OpenGL scene renderer drawing small scenes headless: where the camera
// puts a mesh, what each render-state kind does to the pixels, that the
// defaults come back, and capability detection from the driver's strings.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <functional>

#include "platform/gl_window.h"
#include "scene/animation/kyr_ik_controller.h"
#include "scene/animation/kyr_ik_goal.h"
#include "scene/animation/kyr_ik_joint.h"
#include "scene/animation/kyr_skin_controller.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_particles.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/geometry/kyr_screen_polygon.h"
#include "scene/core/host_context.h"
#include "scene/states/kyr_alpha_state.h"
#include "scene/lights/kyr_ambient_light.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/nodes/kyr_node.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/states/kyr_shade_state.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/states/kyr_vertex_color_state.h"
#include "scene/states/kyr_wireframe_state.h"
#include "scene/states/kyr_z_buffer_state.h"
#include "scene_player/kyr_opengl_camera.h"
#include "scene_player/kyr_opengl_renderer.h"
#include "scene_player/scene_frame.h"
#include "player/file_list.h"
#include "player/time_context.h"
#include "scene_player/document_file_import.h"
#include "scene/textures/kyr_image.h"
#include "scene/textures/kyr_texture.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/scene_host_fixture.h"
#include "tests/render/pixels.h"

namespace vistrada {
namespace {

using testing::Rgb;

// Window, viewport and frame all use this edge length. The fixture's camera shows 10 world units
// across it at z = 0, so one unit is 6.4 pixels, and the fixed pixel offsets in the tests below
// (13 for two units, for example) hold only for this size.
constexpr int kSize = 64;
// Not black, so a pixel nothing was drawn on differs from a quad that was drawn but received no
// light. The blue part also shows up in the additive blending case.
constexpr Rgb kBackground{0, 0, 64};

// ---- Capabilities, from the driver's strings ----

TEST(OpenGLCapabilities, VersionsAndExtensionsAreReadAsTheDriverWritesThem) {
    // A component the string leaves out counts as zero: "1.3" satisfies 1.3.0.
    EXPECT_TRUE(GLVersionAtLeast("1.3", 1, 3, 0));
    EXPECT_TRUE(GLVersionAtLeast("4.5 (Compatibility Profile) Mesa 22.3.6", 1, 3, 0));
    EXPECT_TRUE(GLVersionAtLeast("1.2.1", 1, 2, 1));
    // The third number takes part in the comparison: 1.2.1 passes for 1.2.1 but not for 1.2.2.
    EXPECT_FALSE(GLVersionAtLeast("1.2.1", 1, 2, 2));
    EXPECT_FALSE(GLVersionAtLeast("1.1.0 Generic", 1, 2, 0));
    // A null version string, or one without a leading number, satisfies no version at all, so
    // detection falls back to the least capable driver.
    EXPECT_FALSE(GLVersionAtLeast(nullptr, 1, 0, 0));
    EXPECT_FALSE(GLVersionAtLeast("garbage", 1, 0, 0));

    // The first entry is deliberately one letter longer than a real extension name. A plain
    // substring search would find GL_ARB_multitexture in it and switch on a feature the driver
    // does not offer.
    const char* list = "GL_ARB_multitextureX GL_EXT_blend_color GL_ARB_vertex_program";
    EXPECT_FALSE(HasGLExtension(list, "GL_ARB_multitexture"));  // a prefix of a longer name
    EXPECT_TRUE(HasGLExtension(list, "GL_EXT_blend_color"));
    EXPECT_TRUE(HasGLExtension(list, "GL_ARB_vertex_program"));  // at the end
    EXPECT_FALSE(HasGLExtension(list, "EXT_blend_color"));       // inside a name
    EXPECT_FALSE(HasGLExtension(list, ""));
    EXPECT_FALSE(HasGLExtension(nullptr, "GL_EXT_blend_color"));
}

TEST(OpenGLCapabilities, AnOldDriverWithoutExtensionsHasOneUnitAndNoCombiners) {
    // The last two arguments are the texture units and the stencil bits the driver reports.
    const KyrOpenGLCapabilities old = DetectOpenGLCapabilities("1.1.0", "", 4, 0);
    // The driver reports 4 units, but without multitexturing they cannot be selected, so only one
    // counts.
    EXPECT_EQ(old.texture_units, 1);
    EXPECT_FALSE(old.base.multitexture);
    EXPECT_FALSE(old.base.env_add);
    EXPECT_FALSE(old.base.env_combine);
    EXPECT_FALSE(old.base.separate_specular);
    EXPECT_FALSE(old.base.has_stencil);
    EXPECT_FALSE(old.buffer_objects);

    // Still version 1.1.0: here the features have to come from the extension list, not from the
    // version number.
    const KyrOpenGLCapabilities extended = DetectOpenGLCapabilities(
        "1.1.0", "GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_texture_env_dot3 GL_EXT_blend_color "
                 "GL_ARB_fragment_program GL_ARB_vertex_buffer_object",
        8, 8);
    // 8 units reported, 4 kept.
    EXPECT_EQ(extended.texture_units, 4);  // clamped
    EXPECT_TRUE(extended.base.bump_capable);
    EXPECT_TRUE(extended.base.blend_color);
    // The list names the fragment program extension but not the vertex program one, so only the
    // pixel level rises above zero.
    EXPECT_EQ(extended.base.pixel_program_level, 10);
    EXPECT_EQ(extended.base.vertex_program_level, 0);
    EXPECT_TRUE(extended.buffer_objects);

    // Blend colour needs a stencil buffer as well.
    EXPECT_FALSE(DetectOpenGLCapabilities("2.0", "GL_EXT_blend_color", 2, 0).base.blend_color);
}

// ---- The camera view set-up ----

KyrVector3f ViewOf(const KyrCamera& camera, KyrVector3f p) { return CameraViewMatrix(camera).TransformPoint(p); }

// Compares vectors with room for float rounding. The overload further down compares colours; the
// type of the first argument picks between them, since the second is usually a braced list.
void ExpectNear(const KyrVector3f& a, const KyrVector3f& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Needs no window: the view matrix is computed from the camera alone.
TEST(CameraView, RightIsBackCrossUpAndRollTurnsAboutTheViewAxis) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    // The arguments are location, left, up and direction. Back is (0, 0, 1), and back cross up is
    // (-1, 0, 0), so the view's right axis points along world -x.
    camera->SetFrame({0, 0, 5}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    ExpectNear(ViewOf(*camera, {0, 0, 0}), {0, 0, -5});
    ExpectNear(ViewOf(*camera, {1, 0, 0}), {-1, 0, -5});  // world +x shows on the left
    ExpectNear(ViewOf(*camera, {0, 1, 0}), {0, 1, -5});
    // Directions and ups need not be unit length.
    camera->SetFrame({0, 0, 5}, {-1, 0, 0}, {0, 3, 0}, {0, 0, -7});
    // The up vector is 3 long and the direction 7, yet the point keeps y = 1 and z = -5.
    // Unnormalised axes would scale them.
    ExpectNear(ViewOf(*camera, {0, 1, 0}), {0, 1, -5});

    // A quarter roll, negated unless flipped, about the view axis.
    camera->SetRoll(90);
    // The sign of the turn is left open by taking the absolute value. What the test fixes is that
    // a quarter turn moves the up axis fully onto x, and that the flip below reverses it.
    const KyrVector3f rolled = ViewOf(*camera, {0, 1, 0});
    EXPECT_NEAR(std::fabs(rolled.x), 1.0f, 1e-5f);
    EXPECT_NEAR(rolled.y, 0.0f, 1e-5f);
    camera->SetViewFlip(true);
    EXPECT_NEAR(ViewOf(*camera, {0, 1, 0}).x, -rolled.x, 1e-5f);  // the other way round

    // Target cameras turn their up axis first: view axis 2 flipped is a half
    // turn about y.
    camera->SetRoll(0);
    // The view flip set above is still on, and the expected result depends on it.
    camera->SetCameraType(KyrCamera::TARGET);
    camera->SetViewAxis(2);
    // Before the turn this point was at (-1, 0, -5). A half turn about y negates x and z and keeps
    // y, which gives (1, 0, 5).
    ExpectNear(ViewOf(*camera, {1, 0, 0}), {1, 0, 5});
}

// ---- Drawing ----

// A quad of two triangles in the plane z = depth, centred on (cx, cy), of
// half size h, with one colour per corner; wound so that the camera of the
// fixture sees its front.
KyrTriMesh* MakeShadedQuad(float cx, float cy, float h, float depth, std::array<KyrColorRGB, 4> colors,
                           bool with_model = true) {
    // Corners run from lower left through lower right and upper right to upper left in world
    // space. Colours, texture coordinates and the tests' remarks on corners 0 to 3 follow this
    // order.
    auto* vertices = new KyrSmartVector3fDataContainer(
        {{cx - h, cy - h, depth}, {cx + h, cy - h, depth}, {cx + h, cy + h, depth}, {cx - h, cy + h, depth}});
    // The normals point along +z, towards the fixture's camera. The lighting cases rely on that to
    // tell light from the front from light from behind.
    auto* normals = new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(4, {0, 0, 1}));
    auto* colours = new KyrSmartColorRGBDataContainer({colors[0], colors[1], colors[2], colors[3]});
    auto* uv = new KyrSmartVector2fDataContainer({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Counter-clockwise on the screen: the view set-up mirrors x.
    auto* indices = new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2});
    auto* mesh = new KyrTriMesh();
    // One coordinate container serves both texture sets, so two stacked units sample the same
    // place on the quad.
    mesh->SetData(4, vertices, normals, colours, {uv, uv});
    mesh->SetTriangles(2, indices);
    // The effect is what gets a mesh drawn. Callers pass false to show that nothing appears
    // without it, or when a screen polygon does the drawing.
    if (with_model) mesh->AttachEffect(new KyrEffectModel());
    return mesh;
}

// With equal corners, interpolation gives the same colour everywhere, so tests can compare the
// pixels inside with an exact value.
KyrTriMesh* MakeQuad(float cx, float cy, float h, float depth, KyrColorRGB color, bool with_model = true) {
    return MakeShadedQuad(cx, cy, h, depth, {color, color, color, color}, with_model);
}

// A hidden 64 x 64 window, a renderer that has found its capabilities, a
// draw host context, and a camera at (0, 0, 5) looking down -z with a
// 90-degree field of view, so that the plane z = 0 shows x and y from -5 to 5.
class SceneRender : public ::testing::Test {
protected:
    // The order matters: a window, then its context made current, and only then the renderer,
    // whose capability query reads the driver's strings and limits through that context.
    void SetUp() override {
        std::string error;
        window_ = platform::GlWindow::create({"scene render test", kSize, kSize, false, true}, error);
        ASSERT_TRUE(window_) << error;
        ASSERT_TRUE(window_->make_current());
        renderer_ = std::make_unique<KyrRadaOGLRenderer>(kSize, kSize);
        renderer_->QueryCapabilities();
        HostContext draw;
        draw.kind = HostContext::kDraw;
        // Stays on the host context stack for the whole test; TearDown pops it again.
        PushHostContext(draw);
        camera_ = new KyrOpenGLCamera(kSize, kSize);
        // Near plane 1 and far plane 100. With 90 degrees the half width equals the distance (tan
        // 45 = 1), so 5 units away the view reaches from -5 to 5.
        camera_->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
        camera_->SetFOV(90.0f);
        camera_->SetFrame({0, 0, 5}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    }

    // Camera and renderer are released here, while window_ lives on until the fixture itself is
    // destroyed, so their clean-up still has a GL context.
    void TearDown() override {
        PopHostContext();
        camera_.Reset();
        renderer_.reset();
        // The default render states are shared by the whole process, so they are put back before
        // the next test runs.
        KyrRenderState::ResetDefaults();
    }

    // Draws the root with the scene player's frame order and reads it back.
    testing::Frame Draw(KyrSpatial& root, bool override_states = false) {
        glViewport(0, 0, kSize, kSize);
        glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1.0f);
        // glClear obeys the depth mask. After a draw whose depth state turned writing off, the
        // depth buffer would otherwise keep the old depths and reject parts of the next frame.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Updating comes before drawing: tests change local transforms, attach states and add
        // controllers, and these have to reach the meshes before they are drawn.
        UpdateSceneForFrame(root, 0.0f);
        // The window is square, so the projection is as wide as it is high, and the tests can
        // compute pixels with the same formula for x and y.
        LoadProjection(CameraProjection(*camera_, kSize, kSize));
        DrawSceneThroughCamera(*renderer_, root, *camera_, override_states);
        testing::Frame frame;
        frame.width = frame.height = kSize;
        frame.rgb.resize(size_t(kSize) * kSize * 3);
        // Rows are read without padding, which is what the buffer of width * 3 bytes per row
        // expects. At 64 pixels a row is 192 bytes and would fit the default alignment of 4 as
        // well, but not at every other size.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
        // Read back bottom row first; the frame holds the top row first.
        std::vector<uint8_t> flipped(frame.rgb.size());
        // GL's row 0 goes to row 63 and so on. The tests still pass at() a y that counts upwards
        // from the bottom.
        for (int y = 0; y < kSize; ++y)
            std::copy_n(&frame.rgb[size_t(y) * kSize * 3], kSize * 3, &flipped[size_t(kSize - 1 - y) * kSize * 3]);
        frame.rgb = std::move(flipped);
        // GL keeps an error until it is asked for, so this also reports errors from calls the test
        // made itself before drawing.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return frame;
    }

    // Pixel (32, 32) lies just right of and above the exact centre, which falls on the corner
    // between four pixels. So it is not on the diagonal shared by a centred quad's two triangles.
    Rgb Centre(KyrSpatial& root) { return Draw(root).at(kSize / 2, kSize / 2); }

    std::unique_ptr<platform::GlWindow> window_;
    std::unique_ptr<KyrRadaOGLRenderer> renderer_;
    KyrRef<KyrOpenGLCamera> camera_;
};

// Two steps of 255 absorb the rounding of blending, lighting and halved values: 0.5 gives 127.5,
// which may be stored as 127 or 128.
void ExpectNear(const Rgb& actual, const Rgb& expected, int tolerance = 2) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << actual << " vs " << expected;
}

TEST_F(SceneRender, AMeshLandsWhereTheCameraProjectsIt) {
    KyrRef<KyrNode> root = new KyrNode();
    // World x = +3 appears on the left: the view's right axis is back x up.
    auto* quad = MakeQuad(0, 0, 1, 0, {1, 0, 0});
    quad->Local().translate = {3, 2, 0};
    root->AttachChild(quad);
    const testing::Frame frame = Draw(*root);
    // Project the quad's centre with the same matrices to find its pixel.
    const KyrVector3f eye = CameraViewMatrix(*camera_).TransformPoint({3, 2, 0});
    // The eye position is (-3, 2, -5). At 90 degrees and a square view, dividing by the distance
    // is the whole projection: (-0.6 + 1) * 0.5 * 64 = 12.8, so column 12.
    const double px = (eye.x / -eye.z + 1.0) * 0.5 * kSize;
    // (0.4 + 1) * 0.5 * 64 = 44.8, so row 44, counted from the bottom.
    const double py = (eye.y / -eye.z + 1.0) * 0.5 * kSize;
    EXPECT_LT(px, kSize / 2.0);  // mirrored to the left
    EXPECT_GT(py, kSize / 2.0);
    EXPECT_EQ(frame.at(int(px), int(py)), (Rgb{255, 0, 0}));
    EXPECT_EQ(frame.at(kSize / 2, kSize / 2), kBackground);
    // Column 63 - 12 = 51 is where the quad would be if the view did not mirror x.
    EXPECT_EQ(frame.at(kSize - 1 - int(px), int(py)), kBackground);  // not where a plain look-at puts it
    // The quad spans 2 of the 10 units visible: about 13 pixels.
    int covered = 0;
    for (int x = 0; x < kSize; ++x) covered += frame.at(x, int(py)) == Rgb{255, 0, 0};
    // The exact width is 12.8 pixels. The tolerance allows for the edge pixels, which count only
    // if their centres are covered.
    EXPECT_NEAR(covered, 2.0 / 10.0 * kSize, 1.5);
}

TEST_F(SceneRender, AMeshWithoutAnEffectStateDrawsNothing) {
    KyrRef<KyrNode> root = new KyrNode();
    // The same red quad as in the other tests, only without its effect, so the missing effect is
    // the one reason for the empty centre.
    root->AttachChild(MakeQuad(0, 0, 1, 0, {1, 0, 0}, false));
    EXPECT_EQ(Centre(*root), kBackground);
}

// One render state on the root above a lit or coloured quad, and the centre
// pixel it gives.
struct StateCase {
    const char* name;
    // Receives the root after the quad has been attached. States set on it reach the quad through
    // the update at the start of the draw.
    std::function<void(KyrNode& root)> set_up;
    Rgb expected;
};

// Puts the light and a white material without highlights on the root, so the light alone decides
// the colour of the lit quad. The quad's red vertex colours drop out unless a vertex color state
// brings them back.
KyrLightState* Lights(KyrNode& root, KyrLight* light) {
    auto* lights = new KyrLightState();
    lights->AttachLight(light);
    root.SetState(lights);
    auto* material = new KyrMaterialState();
    material->ambient = {1, 1, 1};
    material->diffuse = {1, 1, 1};
    material->specular = {0, 0, 0};
    root.SetState(material);
    return lights;
}

// Lights are computed at the corners: a light 3 units before the quad's
// centre meets the corners at cos = 3 / sqrt(11).
const int kCornerLit = int(std::lround(255 * 3 / std::sqrt(11.0)));

// Has to stay below kCornerLit: both are initialised at run time in the order they are written,
// and two entries copy its value. It comes to 231, since 3 / sqrt(11) is about 0.905.
const StateCase kStateCases[] = {
    {"no state: the vertex colours", [](KyrNode&) {}, {255, 0, 0}},
    {"alpha test that never passes",
     [](KyrNode& root) {
         auto* alpha = new KyrAlphaState();
         alpha->test = true;
         // No fragment passes, so even the opaque quad leaves the background as it was.
         alpha->test_func = KyrAlphaState::NEVER;
         root.SetState(alpha);
     },
     kBackground},
    {"additive blending over the background",
     [](KyrNode& root) {
         auto* blend = new KyrBlendingState();
         blend->enabled = true;
         // Source and destination both count in full: (255, 0, 0) + (0, 0, 64) = (255, 0, 64).
         blend->src_func = KyrBlendingState::ONE;
         blend->dst_func = KyrBlendingState::ONE;
         root.SetState(blend);
     },
     {255, 0, 64}},
    {"culling the front faces",
     [](KyrNode& root) {
         auto* cull = new KyrCullState();
         // The enabled flag is left at its default, so this case also requires culling to be on by
         // default.
         cull->cull_face = KyrCullState::FRONT;
         root.SetState(cull);
     },
     kBackground},
    {"clockwise front faces cull the quad's front",
     [](KyrNode& root) {
         auto* cull = new KyrCullState();
         // The quad is wound counter-clockwise on the screen. With clockwise declared as front, it
         // shows its back, which the default cull face removes.
         cull->front_face = KyrCullState::CW;
         root.SetState(cull);
     },
     kBackground},
    {"culling off", [](KyrNode& root) {
         auto* cull = new KyrCullState();
         // FRONT would remove the quad, as the case above shows, so only the flag keeps it
         // visible.
         cull->enabled = false;
         cull->cull_face = KyrCullState::FRONT;
         root.SetState(cull);
     },
     {255, 0, 0}},
    {"fog thick before the quad",
     [](KyrNode& root) {
         auto* fog = new KyrFogState();
         fog->enabled = true;
         fog->start = 0;
         // The quad is 5 units away and the fog is complete at 1, so nothing of the red is left.
         fog->end = 1;
         fog->color = {0, 1, 0};
         root.SetState(fog);
     },
     {0, 255, 0}},
    {"an ambient light on the material's ambient colour",
     [](KyrNode& root) {
         auto* light = new KyrAmbientLight();
         // Half of 255 is 127.5, hence 128 within the tolerance.
         light->ambient = {0.5f, 0.5f, 0.5f};
         Lights(root, light);
     },
     {128, 128, 128}},
    {"a directional light shining down the view",
     [](KyrNode& root) {
         auto* light = new KyrDirectionalLight();
         // This is the direction in which the light travels. It runs against the quad's normal (0,
         // 0, 1), so the diffuse part is at its full value.
         light->direction = {0, 0, -1};
         light->diffuse = {0, 1, 0};
         Lights(root, light);
     },
     {0, 255, 0}},
    {"a directional light from behind the quad",
     [](KyrNode& root) {
         auto* light = new KyrDirectionalLight();
         // Travels along the normal and so reaches the quad from behind. The diffuse part is
         // clamped to zero: the quad is still drawn, but black, not left out.
         light->direction = {0, 0, 1};
         light->diffuse = {0, 1, 0};
         Lights(root, light);
     },
     {0, 0, 0}},
    {"a point light before the quad, at half intensity",
     [](KyrNode& root) {
         auto* light = new KyrPointLight();
         light->location = {0, 0, 3};
         light->diffuse = {1, 1, 1};
         // Scales 231 down to about 115. The expected value includes no loss over distance, so the
         // light must not fade by default.
         light->intensity = 0.5f;
         Lights(root, light);
     },
     {kCornerLit / 2, kCornerLit / 2, kCornerLit / 2}},
    {"a spot light aimed at the quad",
     [](KyrNode& root) {
         auto* light = new KyrSpotLight();
         light->location = {0, 0, 3};
         light->direction = {0, 0, -1};
         // Measured from the axis to the edge of the cone. The corners are atan(sqrt(2) / 3),
         // about 25 degrees, off the axis and so just inside. As lighting is computed at the
         // corners, an angle below 25 would leave the entire quad dark.
         light->angle = 30;
         light->diffuse = {0, 0, 1};
         Lights(root, light);
     },
     {0, 0, kCornerLit}},
    {"a spot light aimed away",
     [](KyrNode& root) {
         auto* light = new KyrSpotLight();
         light->location = {0, 0, 3};
         // Points back at the camera, which puts all four corners outside the cone although the
         // light stands at the same place as before.
         light->direction = {0, 0, 1};
         light->angle = 30;
         light->diffuse = {0, 0, 1};
         Lights(root, light);
     },
     {0, 0, 0}},
    {"a light that is off leaves lighting off",
     [](KyrNode& root) {
         auto* light = new KyrDirectionalLight();
         // With no light that is on, lighting itself must stay off, and the vertex colours show.
         // Lighting switched on without a light would give black instead of red.
         light->light_on = false;
         Lights(root, light);
     },
     {255, 0, 0}},
    {"vertex colours drive the lit diffuse colour",
     [](KyrNode& root) {
         auto* light = new KyrDirectionalLight();
         light->direction = {0, 0, -1};
         light->diffuse = {1, 1, 1};
         Lights(root, light);
         auto* colors = new KyrVertexColorState();
         colors->enabled = true;
         // The red vertex colours take the place of the white diffuse material, so white light
         // returns red. Without this state the quad would be white.
         colors->mode = KyrVertexColorState::DIFFUSE;
         root.SetState(colors);
     },
     {255, 0, 0}},
    {"wireframe leaves the inside empty",
     [](KyrNode& root) {
         auto* wireframe = new KyrWireframeState();
         // The diagonal shared by the two triangles is drawn too, but it runs through pixels (31,
         // 32) and (32, 31) and misses (32, 32), the one that is read.
         wireframe->enabled = true;
         root.SetState(wireframe);
     },
     kBackground},
};

TEST_F(SceneRender, EachStateKindChangesThePixelsItShould) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own root, so no state is carried over in the scene. The renderer is
        // shared, so a GL setting that failed to return to its default would show up in the cases
        // after it.
        KyrRef<KyrNode> root = new KyrNode();
        root->AttachChild(MakeQuad(0, 0, 1, 0, {1, 0, 0}));
        c.set_up(*root);
        ExpectNear(Centre(*root), c.expected);
    }
}

TEST_F(SceneRender, FlatShadingTakesEachTrianglesLastCorner) {
    KyrRef<KyrNode> root = new KyrNode();
    // Corners 1 and 2 end the two triangles (0, 2, 1) and (0, 3, 2).
    root->AttachChild(MakeShadedQuad(0, 0, 1, 0, {KyrColorRGB{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}));
    // The centre lies between corner 0 (red) and corner 2 (blue), so smooth shading gives a mix of
    // the two, equal to neither of the flat colours.
    const Rgb smooth = Centre(*root);
    EXPECT_NE(smooth, (Rgb{0, 255, 0}));
    EXPECT_NE(smooth, (Rgb{0, 0, 255}));
    auto* shade = new KyrShadeState();
    shade->mode = KyrShadeState::FLAT;
    root->SetState(shade);
    const testing::Frame frame = Draw(*root);
    // Below the diagonal from corner 0 to corner 2 lies triangle (0, 2, 1),
    // above it triangle (0, 3, 2); the view mirrors x.
    EXPECT_EQ(frame.at(kSize / 2 - 3, kSize / 2 - 1), (Rgb{0, 255, 0}));
    // This pixel is at about x = -0.39, y = 0.23 in the world, above the line y = x. The one
    // before is at about x = 0.39, y = -0.08, below it. Both keep clear of the diagonal itself.
    EXPECT_EQ(frame.at(kSize / 2 + 2, kSize / 2 + 1), (Rgb{0, 0, 255}));
}

TEST_F(SceneRender, TheDepthTestAndWriteMaskDecideWhichQuadStays) {
    // The near quad is 4 units from the camera and the far one 6. Because the near one is drawn
    // first, red at the centre proves that the depth test rejected the later quad.
    auto scene = [](bool write, int32_t compare) {
        KyrRef<KyrNode> root = new KyrNode();
        root->AttachChild(MakeQuad(0, 0, 1, 1, {1, 0, 0}));   // near, drawn first
        root->AttachChild(MakeQuad(0, 0, 1, -1, {0, 1, 0}));  // far, drawn second
        auto* zbuffer = new KyrZBufferState();
        zbuffer->enabled = true;
        zbuffer->write = write;
        zbuffer->compare_func = compare;
        root->SetState(zbuffer);
        // Returned as a counted reference, so the tree lives until the draw in the calling
        // expression is done.
        return root;
    };
    // The near quad stores its depth, and the far one fails the comparison against it.
    EXPECT_EQ(Centre(*scene(true, KyrZBufferState::LEQUAL)), (Rgb{255, 0, 0}));
    // Without writing, the buffer keeps its cleared value, the far quad passes against that and
    // covers the near one.
    EXPECT_EQ(Centre(*scene(false, KyrZBufferState::LEQUAL)), (Rgb{0, 255, 0}));
    // Depths are stored, but the comparison lets everything pass, so the drawing order decides.
    EXPECT_EQ(Centre(*scene(true, KyrZBufferState::ALWAYS)), (Rgb{0, 255, 0}));
    // The default state tests nothing: the later quad wins.
    KyrRef<KyrNode> plain = new KyrNode();
    plain->AttachChild(MakeQuad(0, 0, 1, 1, {1, 0, 0}));
    plain->AttachChild(MakeQuad(0, 0, 1, -1, {0, 1, 0}));
    EXPECT_EQ(Centre(*plain), (Rgb{0, 255, 0}));
}

TEST_F(SceneRender, TheDefaultsComeBackForTheNextMesh) {
    KyrRef<KyrNode> root = new KyrNode();
    auto* fogged = new KyrNode();
    auto* fog = new KyrFogState();
    fog->enabled = true;
    fog->start = 0;
    fog->end = 1;
    fog->color = {0, 1, 0};
    fogged->SetState(fog);
    // The fogged quad comes first in the drawing order. Fog left on after it would turn the second
    // quad green.
    fogged->AttachChild(MakeQuad(-2, 0, 1, 0, {1, 0, 0}));
    root->AttachChild(fogged);
    root->AttachChild(MakeQuad(2, 0, 1, 0, {1, 0, 0}));
    const testing::Frame frame = Draw(*root);
    // x = -2 lands right of the centre, x = +2 left of it.
    EXPECT_EQ(frame.at(kSize / 2 + 13, kSize / 2), (Rgb{0, 255, 0}));
    // Two units are 12.8 pixels, so 13 lands in the middle of a quad that is itself about 13
    // pixels wide.
    EXPECT_EQ(frame.at(kSize / 2 - 13, kSize / 2), (Rgb{255, 0, 0}));
}

TEST_F(SceneRender, OverriddenStatesLeaveTheGLStateAsItWas) {
    KyrRef<KyrNode> root = new KyrNode();
    root->AttachChild(MakeQuad(0, 0, 1, 0, {1, 0, 0}));
    auto* fog = new KyrFogState();
    fog->enabled = true;
    fog->end = 1;
    fog->color = {0, 1, 0};
    root->SetState(fog);
    // With the states overridden, the renderer applies none of them, so the test has to set up the
    // GL state it wants. The fog on the root would turn the quad green if it were applied.
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    EXPECT_EQ(Draw(*root, true).at(kSize / 2, kSize / 2), (Rgb{255, 0, 0}));
}

TEST_F(SceneRender, AReservedUnitKeepsTexturingOnWithoutATexture) {
    // Fixes the capabilities at 4 units whatever the driver reports, so the units checked below
    // are the ones the renderer manages.
    renderer_->SetCapabilities(DetectOpenGLCapabilities("1.3", "", 4, 8));
    ASSERT_EQ(renderer_->ReserveTextureUnit(1), 1);
    // Switches back to unit 0 after looking, so that the check does not change which unit is
    // active for the calls after it.
    auto enabled_on = [](int unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const bool on = glIsEnabled(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
        return on;
    };
    // Texturing is turned on everywhere first. A unit found off afterwards was therefore turned
    // off by SetTextureState, and unit 1 was left alone.
    for (int unit = 0; unit < 4; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glEnable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
    renderer_->SetTextureState(KyrRenderState::GetDefault(KyrRenderState::TEXTURE));
    EXPECT_FALSE(enabled_on(0));
    EXPECT_TRUE(enabled_on(1));
    EXPECT_FALSE(enabled_on(2));
    EXPECT_FALSE(enabled_on(3));
    GLint active = 0;
    // Texture calls act on the active unit. Code that expects unit 0 would change the wrong one if
    // the renderer stayed on the last unit it visited.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    renderer_->FreeTextureUnit(1);
}

TEST_F(SceneRender, IndicesBeyondTheVerticesDrawOnlyTheTrianglesBeforeThem) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrTriMesh* quad = MakeQuad(0, 0, 1, 0, {1, 0, 0});
    // Nine indices are given, but the third triangle names vertex 900000 of a mesh with four, so
    // only the first six may be drawn.
    quad->SetTriangles(3, new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2, 0, 1, 900000}));
    root->AttachChild(quad);
    EXPECT_EQ(KyrEffectModel::CountDrawableIndices(*quad), 6);
    EXPECT_EQ(Centre(*root), (Rgb{255, 0, 0}));
    // Counting stops at the first bad triangle and does not skip it: the second triangle is valid
    // here but comes after the index 7, so nothing is drawn.
    quad->SetTriangles(2, new KyrSmartIntDataContainer({7, 2, 1, 0, 3, 2}));
    EXPECT_EQ(KyrEffectModel::CountDrawableIndices(*quad), 0);
    EXPECT_EQ(Centre(*root), kBackground);
}

TEST_F(SceneRender, TheContextHasTheDepthAndStencilBitsPlanarEffectsNeed) {
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    // The renderer's own answer, found during SetUp, has to agree with the bits read from the
    // context.
    EXPECT_TRUE(renderer_->GetCapabilities().has_stencil);
}

TEST_F(SceneRender, BrokenTransformsDrawNothingOfThatMeshAndTheRestAsUsual) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrTriMesh* broken = MakeQuad(0, 0, 1, 0, {0, 1, 0});
    // One component that is not a number spoils the position of each vertex it is added to. The
    // mesh must drop out without a GL error, which Draw checks, and without stopping the mesh
    // after it.
    broken->Local().translate = {std::nanf(""), 0, 0};
    root->AttachChild(broken);
    KyrTriMesh* fine = MakeQuad(0, 0, 1, 0, {1, 0, 0});
    root->AttachChild(fine);
    EXPECT_EQ(Centre(*root), (Rgb{255, 0, 0}));
}

TEST(SceneProjection, UnusableFrustaAreNamed) {
    struct Case {
        // The fields are left, right, bottom, top, near, far and whether the view is orthographic.
        KyrProjection projection;
        const char* problem;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {{-1, 1, -1, 1, 1, 100, false}, ""},
        {{-1, 1, -1, 1, 0, 100, false}, "the near plane is at or behind the eye"},
        {{-1, 1, -1, 1, -1, 1, true}, ""},  // orthographic views may start behind the eye
        {{-1, 1, -1, 1, 5, 5, false}, "the far plane is not beyond the near plane"},
        {{1, 1, -1, 1, 1, 2, false}, "the frustum has no width or no height"},
        {{-1, 1, 1, -1, 1, 2, false}, "the frustum has no width or no height"},
        {{nan, 1, -1, 1, 1, 2, false}, "a frustum plane is not a number"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProjectionProblem(c.projection), c.problem);

    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetFrustum(90.0f, 1.0f, 2.0f, 10.0f);
    camera->SetFOV(90.0f);
    // The target is 200 by 100. At the near plane of 2 the half width is 2 * tan 45 = 2, and the
    // half height is half of that, because the target is half as high as it is wide.
    const KyrProjection p = CameraProjection(*camera, 200, 100);
    EXPECT_DOUBLE_EQ(p.near, 2.0);
    EXPECT_DOUBLE_EQ(p.far, 10.0);
    EXPECT_NEAR(p.right, 2.0, 1e-6);  // the field of view spans the width
    EXPECT_NEAR(p.top, 1.0, 1e-6);    // square pixels
}

// ---- Textures ----

// An image file of one colour that binds a real 2 x 2 texture.
class ColourImage : public testing::TestImage {
public:
    ColourImage(std::string name, Rgb colour) : TestImage(std::move(name), 2, 2), colour_(colour) {}
    // Deleting needs the GL context. The file list that is given these images belongs to the
    // derived fixture, so it is destroyed before window_ in the base.
    ~ColourImage() override {
        if (texture_) glDeleteTextures(1, &texture_);
    }
    void bind_texture(DeviceDriver*, uint32_t) override {
        // The texture is created on the first bind, when a context is sure to be needed anyway.
        // Later binds reuse it.
        if (!texture_) {
            const uint8_t texel[3] = {uint8_t(colour_.r), uint8_t(colour_.g), uint8_t(colour_.b)};
            const uint8_t texels[12] = {texel[0], texel[1], texel[2], texel[0], texel[1], texel[2],
                                        texel[0], texel[1], texel[2], texel[0], texel[1], texel[2]};
            glGenTextures(1, &texture_);
            glBindTexture(GL_TEXTURE_2D, texture_);
            // A row is 2 * 3 = 6 bytes. With the default alignment of 4, GL would look for the
            // second row at byte 8 and read past the end of the 12 bytes.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
        }
        // Acts on whichever unit is active, so the caller selects the unit before binding.
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_);
    }

private:
    Rgb colour_;
    GLuint texture_ = 0;
};

// The scene's images found in a file list and published, as the player binds
// a scene of its document.
class TexturedSceneRender : public SceneRender {
protected:
    void SetUp() override {
        // First of all, since the base creates the window and pushes its own draw context. The one
        // pushed below goes on top and adds the file import, the time and the gizmos.
        SceneRender::SetUp();
        files_.add_importable(new ColourImage("green.png", {0, 255, 0}), -1);
        files_.add_importable(new ColourImage("grey.png", {128, 128, 128}), -1);
        host_.import = &import_;
        host_.time_context = &time_;
        host_.gizmos = &gizmos_;
        host_.kind = HostContext::kDraw;
        PushHostContext(host_);
    }
    void TearDown() override {
        // Undone in reverse order: this fixture's context comes off before the base pops its own.
        PopHostContext();
        SceneRender::TearDown();
    }

    // A texture of the named image on its own, bound and published.
    KyrTexture* Texture(const char* image_name, int32_t apply) {
        auto* image = new KyrImage(image_name);
        auto* texture = new KyrTexture(image);
        texture->SetName(image_name);
        texture->apply = apply;
        // The image is looked up by its name among the files of host_ and is bound before the
        // texture that uses it is published. A name not in the list leaves the texture without an
        // image.
        image->BindHost(&host_);
        texture->PublishHost(&host_);
        return texture;
    }

    // Draws one centred quad with the given textures and returns its centre pixel. The position in
    // the list is the texture unit, and each call builds its own tree.
    Rgb CentreWith(std::vector<KyrTexture*> units, KyrColorRGB vertex_colour = {1, 0, 0}) {
        KyrRef<KyrNode> root = new KyrNode();
        root->AttachChild(MakeQuad(0, 0, 1, 0, vertex_colour));
        auto* state = new KyrTextureState();
        for (size_t unit = 0; unit < units.size(); ++unit) state->SetTexture(int32_t(unit), units[unit]);
        root->SetState(state);
        return Centre(*root);
    }

    FileList files_;
    DocumentFileImport import_{&files_};
    TimeContext time_{120, 4, 4};
    testing::TestParameterContainer gizmos_;
    HostContext host_;
};

TEST_F(TexturedSceneRender, ApplyModesCombineTheTextureWithTheVertexColour) {
    struct Case {
        const char* name;
        int32_t apply;
        Rgb expected;
    };
    // The quad is red and the texture green. Decal gives the same as replace because the texture
    // has no alpha, modulate multiplies to (0, 0, 0), and add sums to (255, 255, 0).
    const Case cases[] = {
        {"replace", KyrTexture::APPLY_REPLACE, {0, 255, 0}},
        {"decal", KyrTexture::APPLY_DECAL, {0, 255, 0}},
        {"modulate", KyrTexture::APPLY_MODULATE, {0, 0, 0}},  // red times green
        {"add", KyrTexture::APPLY_ADD, {255, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(CentreWith({Texture("green.png", c.apply)}), c.expected);
    }
    // White vertices modulated by grey.
    ExpectNear(CentreWith({Texture("grey.png", KyrTexture::APPLY_MODULATE)}, {1, 1, 1}), {128, 128, 128});
}

// The second unit works on the result of the first, not on the vertex colour: the quad is red, yet
// no red from it remains. In the added case, green is 255 + 128 and stays at 255.
TEST_F(TexturedSceneRender, TwoUnitsStackTheirTextures) {
    // Unit 0 replaces the colour by green, unit 1 adds grey: (128, 255, 128).
    ExpectNear(CentreWith({Texture("green.png", KyrTexture::APPLY_REPLACE), Texture("grey.png", KyrTexture::APPLY_ADD)}),
               {128, 255, 128});
    // Modulated by grey instead: half green.
    ExpectNear(CentreWith({Texture("green.png", KyrTexture::APPLY_REPLACE),
                           Texture("grey.png", KyrTexture::APPLY_MODULATE)}),
               {0, 128, 0});
}

TEST_F(TexturedSceneRender, ATextureWhoseImageIsMissingDrawsUntextured) {
    // Replace would hide the vertex colour if any texture were applied, so red shows that the unit
    // was left out.
    ExpectNear(CentreWith({Texture("missing.png", KyrTexture::APPLY_REPLACE)}), {255, 0, 0});
}

TEST(KyrEffectModel, StripsDrawTwoMoreIndicesThanTriangles) {
    // Held by a reference of its own, because no node takes it over here.
    KyrRef<KyrTriMesh> strip = MakeQuad(0, 0, 1, 0, {1, 0, 0});
    strip->SetPrimitiveType(KyrTriMesh::TRIANGLE_STRIP);
    // A strip shares two corners between neighbouring triangles, so three triangles need 3 + 2 = 5
    // indices, where a plain list would need 9.
    strip->SetTriangles(3, new KyrSmartIntDataContainer({0, 1, 2, 3, 0}));
    EXPECT_EQ(KyrEffectModel::CountDrawableIndices(*strip), 5);
    KyrRef<KyrEffectModel> loose = new KyrEffectModel();
    EXPECT_TRUE(loose->DrawEffect());  // no target: nothing, and success
    EXPECT_EQ(loose->GetEffectType(), 0);
}

// ---- Particles, lines, points, screen polygons and deformed meshes ----

// Where the fixture's camera puts a world point, in pixels (y up).
std::pair<int, int> PixelOf(const KyrCamera& camera, KyrVector3f p) {
    // Holds only for the fixture's 90-degree square view and for points in front of the camera.
    // For (-3, -2, 0) the eye position is (3, -2, -5), which gives 51.2 and 19.2, so pixel (51,
    // 19).
    const KyrVector3f eye = CameraViewMatrix(camera).TransformPoint(p);
    return {int((eye.x / -eye.z + 1.0) * 0.5 * kSize), int((eye.y / -eye.z + 1.0) * 0.5 * kSize)};
}

// Whether the colour is at the pixel or one of its eight neighbours: lines
// and points may land a pixel off where they meet pixel edges.
bool ColourNear(const testing::Frame& frame, std::pair<int, int> pixel, Rgb colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = pixel.first + dx, y = pixel.second + dy;
            // The bounds are checked first, so a point at the edge of the frame does not read
            // outside it.
            if (x >= 0 && y >= 0 && x < kSize && y < kSize && frame.at(x, y) == colour) return true;
        }
    return false;
}

// Points of one colour each, with their own geometry kind.
template <class Geometry>
KyrRef<Geometry> ColouredPoints(std::vector<KyrVector3f> points, std::vector<KyrColorRGB> colours) {
    KyrRef<Geometry> geometry = new Geometry();
    // Taken before the points are moved into their container, as the vector can no longer be
    // relied on for its size afterwards.
    const auto count = int32_t(points.size());
    geometry->SetData(count, new KyrSmartVector3fDataContainer(std::move(points)), nullptr,
                      new KyrSmartColorRGBDataContainer(std::move(colours)));
    // All points are active to begin with; tests that want fewer lower the number themselves.
    geometry->SetActiveQuantity(count);
    return geometry;
}

TEST_F(SceneRender, ParticlesFaceTheCameraFromEveryViewpointUpToTheActiveQuantity) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrRef<KyrParticles> particles = ColouredPoints<KyrParticles>({{3, 2, 0}, {-3, -2, 0}}, {{1, 0, 0}, {0, 1, 0}});
    particles->Sizes() = {1.0f, 1.0f};
    // The size of 1 times 0.5 reaches half a unit from the centre to each side, so a particle is
    // one unit across.
    particles->SetSizeAdjust(0.5f);
    particles->SetActiveQuantity(1);
    root->AttachChild(particles.Get());
    testing::Frame frame = Draw(*root);
    EXPECT_EQ(frame.at(PixelOf(*camera_, {3, 2, 0}).first, PixelOf(*camera_, {3, 2, 0}).second), testing::kRed);
    EXPECT_EQ(frame.at(PixelOf(*camera_, {-3, -2, 0}).first, PixelOf(*camera_, {-3, -2, 0}).second), kBackground);

    particles->SetActiveQuantity(5);  // beyond the particles: both are drawn
    frame = Draw(*root);
    EXPECT_EQ(frame.at(PixelOf(*camera_, {-3, -2, 0}).first, PixelOf(*camera_, {-3, -2, 0}).second),
              testing::kGreen);

    // From the side, where a flat square in the plane z = 0 would vanish,
    // each quad still shows a square of its full size.
    camera_->SetFrame({5, 2, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
    // Leaves out the green particle again, so the row counted below shows the red one alone.
    particles->SetActiveQuantity(1);
    frame = Draw(*root);
    // Computed with the moved camera: the particle is straight ahead at a distance of 2, which
    // puts it at the centre of the frame.
    const auto side = PixelOf(*camera_, {3, 2, 0});
    EXPECT_EQ(frame.at(side.first, side.second), testing::kRed);
    int covered = 0;
    for (int x = 0; x < kSize; ++x) covered += frame.at(x, side.second) == testing::kRed;
    // One unit across at a distance of 2 (the particle is at x = 3): 16 of
    // the 64 pixels that span 4 units there.
    EXPECT_NEAR(covered, kSize / 4, 1);
}

TEST_F(SceneRender, PolylinesDrawAsLineStripsClosedWhenAsked) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrRef<KyrPolyline> square = ColouredPoints<KyrPolyline>({{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}},
                                                             std::vector<KyrColorRGB>(4, {0, 0, 1}));
    // Builds the index list for the line after the vertices are set and before the first draw.
    square->RebuildIndices();
    root->AttachChild(square.Get());
    const auto bottom = PixelOf(*camera_, {0, -3, 0});
    // The middle of the edge from the last corner back to the first, which is drawn only when the
    // line is closed. It is at pixel (51, 32).
    const auto closing = PixelOf(*camera_, {-3, 0, 0});
    testing::Frame frame = Draw(*root);
    EXPECT_TRUE(ColourNear(frame, bottom, testing::kBlue));
    EXPECT_FALSE(ColourNear(frame, closing, testing::kBlue));  // open: no edge back to the start
    EXPECT_EQ(frame.at(kSize / 2, kSize / 2), kBackground);

    // No further RebuildIndices follows: SetClosed on its own has to bring in the closing edge.
    square->SetClosed(true);
    EXPECT_TRUE(ColourNear(Draw(*root), closing, testing::kBlue));

    square->SetActiveQuantity(1);  // fewer than two vertices draw nothing
    EXPECT_FALSE(ColourNear(Draw(*root), bottom, testing::kBlue));
}

TEST_F(SceneRender, PolypointsDrawTheirActivePoints) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrRef<KyrPolypoint> points = ColouredPoints<KyrPolypoint>({{3, 2, 0}, {-3, -2, 0}}, {{1, 0, 0}, {0, 1, 0}});
    points->RebuildIndices();
    points->SetActiveQuantity(1);
    root->AttachChild(points.Get());
    // Larger than one pixel, so that a point falling on a pixel edge still colours one of the
    // pixels ColourNear looks at.
    glPointSize(3.0f);
    testing::Frame frame = Draw(*root);
    EXPECT_TRUE(ColourNear(frame, PixelOf(*camera_, {3, 2, 0}), testing::kRed));
    EXPECT_FALSE(ColourNear(frame, PixelOf(*camera_, {-3, -2, 0}), testing::kGreen));
    points->SetActiveQuantity(-4);  // a negative quantity draws nothing
    EXPECT_FALSE(ColourNear(Draw(*root), PixelOf(*camera_, {3, 2, 0}), testing::kRed));
    glPointSize(1.0f);
}

// A node that draws a screen polygon after its children, as an application
// lays one over its scene.
class ScreenPolygonLayer : public KyrNode {
public:
    explicit ScreenPolygonLayer(KyrScreenPolygon* polygon) : polygon_(polygon) {}
    // The polygon is drawn last so that it lies over the scene. It is held beside the children and
    // not among them, so the scene update does not visit it.
    void Draw(KyrRenderer& renderer) override {
        KyrNode::Draw(renderer);
        polygon_->Draw(renderer);
    }

private:
    KyrRef<KyrScreenPolygon> polygon_;
};

TEST_F(SceneRender, ScreenPolygonsCoverTheirPlaceOnTheTargetWhateverTheCamera) {
    // The lower left quarter of the target, half way into the depth range.
    KyrTriMesh* mesh = MakeQuad(0.25f, 0.25f, 0.25f, 0.5f, {1, 1, 0}, false);
    // Screen polygons bypass the camera, and with it the mirrored x. The helper's usual order
    // would turn the quad's back to the viewer, and it would be culled.
    mesh->GetIndices()->Elements() = {0, 1, 2, 0, 2, 3};  // counter-clockwise without the view's mirror
    // Done by hand because the mesh hangs outside the tree that Draw updates, and it needs its
    // render states before it can be drawn.
    mesh->UpdateRenderStates();
    KyrRef<ScreenPolygonLayer> root = new ScreenPolygonLayer(new KyrScreenPolygon(mesh));
    // Moving the camera ten times as far away must leave the same pixels covered.
    for (const KyrVector3f location : {KyrVector3f{0, 0, 5}, KyrVector3f{0, 0, 50}}) {
        camera_->SetFrame(location, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
        const testing::Frame frame = Draw(*root);
        EXPECT_EQ(frame.at(kSize / 4, kSize / 4), (Rgb{255, 255, 0}));
        // The quad runs from 0 to 0.5 of the target, which is pixels 0 to 31. This is the last one
        // inside at the corner, and (33, 33) below is already outside.
        EXPECT_EQ(frame.at(kSize / 2 - 1, kSize / 2 - 1), (Rgb{255, 255, 0}));
        EXPECT_EQ(frame.at(kSize / 2 + 1, kSize / 2 + 1), kBackground);
        EXPECT_EQ(frame.at(kSize - 4, 4), kBackground);
    }
}

TEST_F(SceneRender, ASkinnedMeshDrawsWhereItsBoneTakesIt) {
    KyrRef<KyrNode> root = new KyrNode();
    auto* bone = new KyrNode();
    bone->Local().translate = {3, 2, 0};
    root->AttachChild(bone);
    KyrTriMesh* quad = MakeQuad(0, 0, 1, 0, {1, 0, 0});
    root->AttachChild(quad);
    std::vector<KyrSkinController::Influence> influences;
    // Each vertex follows the bone with full weight, offset by its own rest position. The corner
    // at (-1, -1, 0) therefore ends up at (3, 2, 0) + (-1, -1, 0) = (2, 1, 0).
    for (int32_t v = 0; v < 4; ++v) influences.push_back({v, 1.0f, quad->GetVertices()->Elements()[size_t(v)]});
    auto* skin = new KyrSkinController();
    skin->SetBones({bone}, {influences});
    quad->AttachController(skin);
    const testing::Frame frame = Draw(*root);
    const auto moved = PixelOf(*camera_, {3, 2, 0});
    EXPECT_EQ(frame.at(moved.first, moved.second), testing::kRed);
    // The quad's own transform is never changed, so an empty centre shows that the skin moved the
    // vertices and left nothing at the rest position.
    EXPECT_EQ(frame.at(kSize / 2, kSize / 2), kBackground);
}

TEST_F(SceneRender, AnIKChainCarriesItsMeshToTheTarget) {
    KyrRef<KyrNode> root = new KyrNode();
    auto* target = new KyrNode();
    target->Local().translate = {3, 2, 0};
    root->AttachChild(target);
    auto* hand = new KyrNode();
    hand->AttachChild(MakeQuad(0, 0, 1, 0, {1, 0, 0}));
    root->AttachChild(hand);
    auto* joint = new KyrIKJoint(hand);
    // The hand may slide along x and y but not z. The target lies in the plane z = 0, so these two
    // are enough to reach it.
    joint->allow_trn = {true, true, false};
    root->AttachController(new KyrIKController({joint}, {new KyrIKGoal(target, hand)}, 1, KyrIKController::ROOT_TO_END));
    // The chain solves before the tree below it is updated: it aims at where
    // the target was in the frame before.
    Draw(*root);
    // The first draw has brought the target's world position up to date, so in this one the solver
    // moves the hand there, and the quad attached to it follows.
    const testing::Frame frame = Draw(*root);
    const auto reached = PixelOf(*camera_, {3, 2, 0});
    EXPECT_EQ(frame.at(reached.first, reached.second), testing::kRed);
    EXPECT_EQ(frame.at(kSize / 2, kSize / 2), kBackground);
}

}  // namespace
}  // namespace vistrada
