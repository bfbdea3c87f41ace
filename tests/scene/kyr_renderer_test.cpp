// The renderer base: the drawing target, the order of state application with
// its switches, program selection and constant upload, the computed shader
// constants, texture-unit reservation and the process-wide renderer list.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "scene/cameras/kyr_camera.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/nodes/kyr_node.h"
#include "scene/shaders/kyr_pixel_shader.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/core/kyr_renderer.h"
#include "scene/shaders/kyr_shader_constants.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/textures/kyr_texture.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/shaders/kyr_vertex_shader.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

using testing::RecordingRenderer;

// ---- The drawing target ----

class ResizeCountingCamera : public KyrCamera {
public:
    // Records the size before forwarding to the base, so the camera under test still behaves as a
    // plain one and the test can count the notifications.
    void OnResize(int32_t width, int32_t height) override {
        resizes.push_back({width, height});
        KyrCamera::OnResize(width, height);
    }
    std::vector<std::pair<int32_t, int32_t>> resizes;
};

// Area is stored apart from width and height because the renderer reports it separately; a resize
// that forgot to refresh it would show up here.
struct Target {
    int32_t x, y, width, height, area;
};

// Non-fatal checks, so one wrong field doesn't hide the state of the other four.
void ExpectTarget(const KyrRenderer& r, const Target& t) {
    EXPECT_EQ(r.GetX(), t.x);
    EXPECT_EQ(r.GetY(), t.y);
    EXPECT_EQ(r.GetWidth(), t.width);
    EXPECT_EQ(r.GetHeight(), t.height);
    EXPECT_EQ(r.GetArea(), t.area);
}

TEST(KyrRendererTarget, OnlyPositiveSizesAndNonNegativePositionsChangeTheTarget) {
    // The reference keeps the camera alive for the test's own reads of its resize list; the
    // renderer is handed a raw pointer.
    KyrRef<ResizeCountingCamera> camera = new ResizeCountingCamera();
    RecordingRenderer r;
    r.SetCamera(camera.Get());
    ExpectTarget(r, {0, 0, 320, 200, 64000});

    // The arguments are edges, not a size: left 10 and right 10 give a width of 10 - 10 = 0, which
    // rejects the whole call, position included.
    r.SetRectangle(10, 10, 10, 50);  // zero width
    r.Resize(0, 100);
    // One bad dimension is enough: the valid width of 100 must not be taken over when the height
    // is negative.
    r.Resize(100, -1);
    // The negative x also discards the valid y, so y stays 0 and not 5.
    r.SetPosition(-1, 5);
    ExpectTarget(r, {0, 0, 320, 200, 64000});
    // A refused call must leave the camera alone as well, otherwise its view would no longer match
    // the unchanged target.
    EXPECT_TRUE(camera->resizes.empty());

    // Edges to size: 50 - 10 = 40 wide and 30 - 10 = 20 high, so the area becomes 800.
    r.SetRectangle(10, 10, 50, 30);
    ExpectTarget(r, {10, 10, 40, 20, 800});
    // Takes a size directly and keeps the position at (10, 10); the area follows as 64 * 48 =
    // 3072.
    r.Resize(64, 48);
    ExpectTarget(r, {10, 10, 64, 48, 3072});
    // Zero is the smallest position accepted. Moving changes neither size nor area.
    r.SetPosition(3, 0);
    ExpectTarget(r, {3, 0, 64, 48, 3072});
    // Two entries for three accepted calls: the move alone doesn't notify the camera.
    EXPECT_EQ(camera->resizes, (std::vector<std::pair<int32_t, int32_t>>{{40, 20}, {64, 48}}));
}

TEST(KyrRendererTarget, StringTreeShowsTheTargetAndFindsThroughTheCamera) {
    RecordingRenderer r;
    r.SetName("screen");
    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetName("eye");
    r.SetCamera(camera.Get());
    r.SetBackgroundColor({0.5f, 0.25f, 0});
    std::string text;
    r.BuildStringTree(true)->Write(text, 2);
    EXPECT_NE(text.find("width = 320"), std::string::npos) << text;
    EXPECT_NE(text.find("height = 200"), std::string::npos) << text;
    // The searched text stops after the first digits of the red value, so the test doesn't depend
    // on how the rest of the colour is printed.
    EXPECT_NE(text.find("background color = (r: 0.5"), std::string::npos) << text;
    EXPECT_EQ(r.FindByName("screen"), &r);
    // The camera isn't part of any scene here; the renderer's own search has to pass the name on
    // to it.
    EXPECT_EQ(r.FindByName("eye"), camera.Get());
    std::vector<KyrObject*> found;
    r.FindAllByName("eye", found);
    EXPECT_EQ(found, (std::vector<KyrObject*>{camera.Get()}));
    EXPECT_EQ(r.DiskUsed(), 0);
}

// ---- States ----

const std::vector<std::string> kDefaultOrder = {"alpha",  "blending", "cull",         "dither",    "fog",
                                                "light",  "material", "offset",       "shade",     "texture",
                                                "vertex color", "wireframe", "zbuffer", "cgfx"};

// Three rounds on one renderer: all defaults, three kinds suppressed, then the override that stops
// both ways of applying states.
TEST(KyrRendererStates, DefaultsGoInSlotOrderAndSwitchesSkipTheirStates) {
    RecordingRenderer r;
    r.ApplyDefaultStates();
    EXPECT_EQ(r.StateKinds(), kDefaultOrder);

    // The call log only grows, so it is emptied before each round; otherwise the earlier kinds
    // would be compared again.
    r.calls.clear();
    r.suppress_alpha = r.suppress_blending = r.suppress_texture = true;
    r.ApplyDefaultStates();
    std::vector<std::string> expected = kDefaultOrder;
    // Erasing keeps the remaining names in sequence, so the comparison also proves that
    // suppression doesn't reorder the other states.
    std::erase_if(expected, [](const std::string& k) { return k == "alpha" || k == "blending" || k == "texture"; });
    EXPECT_EQ(r.StateKinds(), expected);

    r.calls.clear();
    // The override outranks the single switches: without it, the eleven kinds that are not
    // suppressed would still be recorded.
    r.SetStateOverride(true);
    r.ApplyDefaultStates();
    KyrRef<KyrRenderState> states[KyrRenderState::kTypeCount];
    r.ApplyStates(states);
    EXPECT_TRUE(r.calls.empty());
}

TEST(KyrRendererStates, AGeometrysStatesApplyDitherBeforeCullAndSkipOnlyTheSuppressedOne) {
    RecordingRenderer r;
    KyrRef<KyrRenderState> states[KyrRenderState::kTypeCount];
    // Slots are indexed by state type, so each slot gets the default of its own type and no slot
    // stays empty.
    for (int t = 0; t < KyrRenderState::kTypeCount; ++t) states[t] = KyrRenderState::GetDefault(t);
    r.suppress_texture = true;
    r.ApplyStates(states);
    // Thirteen of the fourteen kinds: texture is missing, and dither precedes cull, the reverse of
    // kDefaultOrder. The two paths have separate orders, so a change to one must not be copied
    // blindly to the other.
    EXPECT_EQ(r.StateKinds(), (std::vector<std::string>{"alpha", "blending", "dither", "cull", "fog", "light",
                                                         "material", "offset", "shade", "vertex color",
                                                         "wireframe", "zbuffer", "cgfx"}));
}

// ---- Programs and constants ----

// A renderer that enables only the programs it is told to accept, and
// records which constant sets it is asked to upload.
class ProgramRenderer : public RecordingRenderer {
public:
    // The null test comes first because accepted_vertex is null by default: without it a null
    // program would equal it and count as enabled. A refusal also clears the current program, so
    // none lingers from the previous geometry.
    bool EnableVertexProgram(KyrVertexShader* program) override {
        current_vertex_program_ = (program && program == accepted_vertex) ? program : nullptr;
        return current_vertex_program_ != nullptr;
    }
    bool EnablePixelProgram(KyrPixelShader* program) override {
        current_pixel_program_ = (program && program == accepted_pixel) ? program : nullptr;
        return current_pixel_program_ != nullptr;
    }
    // Only the pointer is recorded. Both upload methods append to the same list, which makes the
    // vertex-before-pixel order visible.
    void SetVertexProgramConstants(KyrShaderConstants* constants, KyrGeometry&) override {
        uploads.push_back(constants);
    }
    void SetPixelProgramConstants(KyrShaderConstants* constants, KyrGeometry&) override {
        uploads.push_back(constants);
    }
    // Null means that every program of this kind is refused.
    KyrVertexShader* accepted_vertex = nullptr;
    KyrPixelShader* accepted_pixel = nullptr;
    std::vector<KyrShaderConstants*> uploads;
};

TEST(KyrRendererPrograms, ConstantsReachOnlyProgramsTheGeometryEnabled) {
    KyrRef<KyrTriMesh> mesh = testing::MakeCube("m");
    auto* vertex = new KyrVertexShader();
    auto* pixel = new KyrPixelShader();
    auto* vertex_constants = new KyrShaderConstants();
    auto* pixel_constants = new KyrShaderConstants();
    // The raw pointers stay in use below as identities to compare with, while the mesh is alive.
    mesh->SetShaders(vertex, vertex_constants, pixel, pixel_constants);
    ProgramRenderer r;

    // Both accepted: vertex constants first, then pixel constants.
    r.accepted_vertex = vertex;
    r.accepted_pixel = pixel;
    // Selection must precede the upload, since the upload depends on which programs this geometry
    // managed to enable.
    r.SelectPrograms(mesh.Get());
    r.UploadProgramConstants(*mesh);
    EXPECT_EQ(r.uploads, (std::vector<KyrShaderConstants*>{vertex_constants, pixel_constants}));

    // The vertex program refused: neither set is uploaded.
    r.uploads.clear();
    // The pixel program is still acceptable, yet its constants are held back too: the upload needs
    // the pair, not each program on its own.
    r.accepted_vertex = nullptr;
    r.SelectPrograms(mesh.Get());
    r.UploadProgramConstants(*mesh);
    EXPECT_TRUE(r.uploads.empty());

    // A geometry without programs while none is current: nothing to feed.
    KyrRef<KyrTriMesh> plain = testing::MakeCube("plain");
    r.SelectPrograms(plain.Get());
    EXPECT_EQ(r.GetCurrentPixelProgram(), nullptr);
    r.UploadProgramConstants(*plain);
    EXPECT_TRUE(r.uploads.empty());

    r.accepted_pixel = pixel;
    r.SelectPrograms(mesh.Get());
    r.DisablePrograms();
    EXPECT_EQ(r.GetCurrentVertexProgram(), nullptr);
    EXPECT_EQ(r.GetCurrentPixelProgram(), nullptr);
}

// A mesh under a root holding a fog, a material and a light state with a
// point light (off), a directional light and a spot light.
class ShaderConstants : public ::testing::Test {
protected:
    // Nearly every value is distinct, so a constant read from the wrong field gives a visibly
    // different result.
    ShaderConstants() {
        auto* fog = new KyrFogState();
        fog->enabled = true;
        fog->start = 2;
        fog->end = 9;
        fog->density = 0.5f;
        fog->color = {0.1f, 0.2f, 0.3f};
        auto* material = new KyrMaterialState();
        material->emissive = {1, 2, 3};
        material->specular = {4, 5, 6};
        material->shininess = 0.75f;
        auto* lights = new KyrLightState();
        // The order of attachment fixes the light's slot, which the table uses as option: point
        // light 0, directional light 1, spot light 2.
        point_ = new KyrPointLight();
        point_->location = {7, 8, 9};
        point_->ambient = {0.5f, 0.5f, 0.5f};
        // Switched off to show that location and attenuation are still reported while the ambient
        // colour comes out black.
        point_->light_on = false;
        point_->linear_attenuation = 0.25f;
        lights->AttachLight(point_);
        auto* directional = new KyrDirectionalLight();
        directional->direction = {0, -1, 0};
        directional->diffuse = {0.25f, 0.5f, 1};
        lights->AttachLight(directional);
        auto* spot = new KyrSpotLight();
        spot->angle = 60;
        spot->exponent = 0.5f;
        spot->direction = {0, 0, -1};
        spot->location = {1, 2, 3};
        lights->AttachLight(spot);
        root_->SetState(fog);
        root_->SetState(material);
        root_->SetState(lights);
        mesh_ = testing::MakeCube("m");
        root_->AttachChild(mesh_);
        // Must follow the states and the child: it carries the root's states down to the mesh, and
        // the mesh is all that ComputeShaderConstant is given to find them.
        root_->UpdateRenderStates();
        // The first argument comes back as constant type 0, the third as type 1 and the second as
        // type 2.
        camera_->SetFrame({10, 20, 30}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
        renderer_.SetCamera(camera_.Get());
    }

    // The output starts at -7 in all components, a value no case expects as a result, so a
    // component that the renderer leaves untouched can be told from one it sets to 0.
    std::array<float, 4> Compute(int32_t type, int32_t option = 0) {
        float out[4] = {-7, -7, -7, -7};
        renderer_.ComputeShaderConstant(out, *mesh_, type, option);
        return {out[0], out[1], out[2], out[3]};
    }

    // Member initialisers run before the constructor body, so the root and the camera already
    // exist when the states are attached.
    KyrRef<KyrNode> root_ = new KyrNode();
    KyrTriMesh* mesh_;
    KyrPointLight* point_;
    KyrRef<KyrCamera> camera_ = new KyrCamera();
    RecordingRenderer renderer_;
};

TEST_F(ShaderConstants, EachTypeFillsItsValues) {
    const float cos60 = std::cos(60.0f * 3.14159265f / 180.0f);
    struct Case {
        int32_t type;
        int32_t option;
        std::array<float, 4> expected;
    };
    // For the light types the option is the light slot. Locations and light colours end in 1 and
    // directions in 0, while emissive and specular leave the fourth component as it was, hence the
    // -7. A slot without a light still writes defaults instead of keeping old values.
    const Case cases[] = {
        {0, 0, {10, 20, 30, 1}},
        {1, 0, {0, 1, 0, 0}},
        {2, 0, {-1, 0, 0, 0}},
        {3, 0, {-7, -7, -7, -7}},  // stored values stay
        {5, 2, {10, 20, 30, 1}},   // the base's matrices are the eye
        {8, 0, {0.1f, 0.2f, 0.3f, 1}},
        {9, 0, {2, 9, 0.5f, 1}},
        {10, 0, {1, 2, 3, -7}},
        {13, 0, {4, 5, 6, -7}},
        {14, 0, {0.75f, -7, -7, -7}},  // only x
        {15, 0, {7, 8, 9, 1}},         // a point light, even off
        {15, 1, {0, 0, 0, 1}},         // directional: no location
        {16, 0, {1, 0, 0, 0}},         // a point light has no direction
        {16, 1, {0, -1, 0, 0}},
        {16, 2, {0, 0, -1, 0}},
        {17, 0, {0, 0, 0, 1}},  // the point light is off
        {18, 1, {0.25f, 0.5f, 1, 1}},
        {20, 0, {0, 1, 0, 1}},  // not a spot light
        {20, 2, {60, cos60, std::sin(cos60), 0.5f}},
        {21, 0, {1, 0.25f, 0, 1}},
        {21, 5, {0, 0, 0, 0}},   // no light in slot 5
        {17, 9, {0, 0, 0, 1}},   // beyond the eight lights
        {99, 0, {-7, -7, -7, -7}},
    };
    for (const Case& c : cases) {
        // Adds the type and option to each failure message; without it all rows would fail at the
        // same source line.
        SCOPED_TRACE("type " + std::to_string(c.type) + " option " + std::to_string(c.option));
        const auto actual = Compute(c.type, c.option);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], c.expected[i], 1e-6f) << "component " << i;
    }
}

// ---- Texture units ----

TEST(KyrRendererTextureUnits, TheHighestFreeUnitIsReservedFirst) {
    RecordingRenderer r;
    // As an argument -1 asks for any free unit; as a result it means that none was reserved.
    EXPECT_EQ(r.ReserveTextureUnit(-1), -1);  // no units yet
    r.SetTextureUnitCount(2);
    EXPECT_EQ(r.ReserveTextureUnit(1), 1);
    EXPECT_EQ(r.ReserveTextureUnit(1), -1);  // taken
    // The search runs downwards from unit 1, finds it taken and settles on 0.
    EXPECT_EQ(r.ReserveTextureUnit(-1), 0);
    EXPECT_EQ(r.ReserveTextureUnit(-1), -1);  // both taken
    EXPECT_EQ(r.ReserveTextureUnit(5), -1);
    EXPECT_EQ(r.ReserveTextureUnit(3), 3);  // explicit units up to 3, whatever the count
    // Units 0, 1 and 3 are held: 1 + 2 + 8 = 11, which is binary 1011.
    EXPECT_EQ(r.GetKeepTextureMask(), 0b1011u);
    r.FreeTextureUnit(1);
    EXPECT_FALSE(r.IsTextureUnitReserved(1));
    // With a count of 2 the search covers units 1 and 0 only, so the freed unit 1 is found and the
    // free unit 2 is not considered.
    EXPECT_EQ(r.ReserveTextureUnit(-1), 1);
    r.SetTextureUnitCount(8);  // more units than the mask covers: start at 3
    // Unit 3 is still held from the explicit request. Once it is freed, units 2 and 3 are both
    // available, and getting 3 confirms the downward search.
    r.FreeTextureUnit(3);
    EXPECT_EQ(r.ReserveTextureUnit(-1), 3);
}

// ---- The renderer list ----

TEST(KyrRendererList, ADyingTextureIsReleasedInEveryLiveRenderer) {
    // The list is shared by the whole process, so the counts are compared with the starting value
    // and not with fixed numbers.
    const int32_t before = KyrRenderer::LiveRendererCount();
    // Held by pointer so that it can be destroyed halfway through, while the second renderer lives
    // to the end of the test.
    auto first = std::make_unique<RecordingRenderer>();
    RecordingRenderer second;
    EXPECT_EQ(KyrRenderer::LiveRendererCount(), before + 2);
    {
        // The only reference ends with this block, and the texture's death alone triggers the
        // release. Its name must still be readable at that moment, because the renderers log it.
        KyrRef<KyrTexture> texture = new KyrTexture();
        texture->SetName("wood");
    }
    EXPECT_EQ(first->calls, (std::vector<std::string>{"release texture wood"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"release texture wood"}));

    // Destruction has to take the renderer off the list; a stale entry would make the next release
    // call reach a dead object.
    first.reset();
    EXPECT_EQ(KyrRenderer::LiveRendererCount(), before + 1);
    KyrRef<KyrVertexShader> program = new KyrVertexShader();
    program->SetName("wave");
    // Unlike the texture, the program is still alive here: the release is asked for explicitly.
    KyrRenderer::ReleaseProgramEverywhere(program.Get());
    // Only the last entry is compared, since the log still begins with the texture's release.
    EXPECT_EQ(second.calls.back(), "release program wave");
}

}  // namespace
}  // namespace vistrada
