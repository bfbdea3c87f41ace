/*
 * Implements the test doubles of the scene graph and builds the sample scenes. The doubles count
 * calls, keep the last arguments, and mostly pass the call on to their base class; the renderer
 * turns draw, state and release calls into text lines that Drawn and StateKinds filter afterwards.
 * The scene builders create nodes bottom-up from MakeCube and similar pieces and return the root
 * in a KyrRef. FillSampleStream and SaveBody put such scenes into a KyrStream. A stream with the
 * test classes can be loaded only after RegisterSceneTestClasses has run.
 */
#include "tests/support/scene_fixture.h"

#include <mutex>

#include "scene/states/kyr_alpha_state.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/nodes/kyr_camera_target_node.h"
#include "scene/states/kyr_cg_fx_state.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/states/kyr_dither_state.h"
#include "scene/states/kyr_fog_state.h"
#include "scene/states/kyr_light_state.h"
#include "scene/nodes/kyr_light_target_node.h"
#include "scene/states/kyr_material_state.h"
#include "scene/states/kyr_polygon_offset_state.h"
#include "scene/states/kyr_shade_state.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/states/kyr_vertex_color_state.h"
#include "scene/states/kyr_wireframe_state.h"
#include "scene/states/kyr_z_buffer_state.h"
#include "scene/nodes/kyr_billboard_node.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_dlod_node.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/nodes/kyr_light_node.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/geometry/kyr_screen_polygon.h"
#include "scene/nodes/kyr_switch_node.h"

namespace vistrada::testing {

// Each record points to its base class's record and carries the class name. With constinit they
// are set up at compile time, so static initialisers in other source files can use them in
// whatever order they run.
constinit const KyrTypeRecord kTestControllerType{&kKyrControllerType, "KyrTestController"};
constinit const KyrTypeRecord kTestStateType{&kKyrRenderStateType, "KyrTestState"};
constinit const KyrTypeRecord kTestEffectType{&kKyrEffectStateType, "KyrTestEffect"};

// The strings must equal the names in the type records above, since the factory is keyed by class
// name. The once flag lets every test call this, even from several threads, with a single
// registration.
void RegisterSceneTestClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        KyrFactoryRegistry& factory = KyrFactoryRegistry::Instance();
        factory.Register("KyrTestController", &KyrCreateFromStream<TestController>);
        factory.Register("KyrTestState", &KyrCreateFromStream<TestState>);
        factory.Register("KyrTestEffect", &KyrCreateFromStream<TestEffect>);
    });
}

// ---- Test classes ----

bool TestController::Update(float time) {
    // The counter and time change on every call, while the log is written only when a test has set
    // one. Several controllers can share one log, which then shows the order in which a pass
    // reached them; an unnamed one appears as "?".
    ++updates;
    last_time = time;
    if (log) log->push_back(GetName() ? GetName() : "?");
    return false;
}

TestState::TestState(int32_t state_type, const char* name) : state_type_(state_type) { SetName(name); }

// Reads in the order Save writes: the base class's part first, then the state type. The integer is
// the 4 bytes that DiskUsed adds to the base size, so the three methods have to change together.
void TestState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    state_type_ = stream.ReadInt();
}

void TestState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    stream.WriteInt(state_type_);
}

void TestState::UpdateTime(float time) {
    ++time_updates;
    KyrRenderState::UpdateTime(time);
}

// The hooks are static and thus shared by every TestState. While a hook is null, nothing is
// written or read and the result is 0; this keeps player code out of tests that do not need it.
int32_t TestState::SaveHostData(ChunkWriter& file) { return save_host_value ? save_host_value(file, host_value) : 0; }

int32_t TestState::LoadHostData(ChunkReader& file) { return load_host_value ? load_host_value(file, host_value) : 0; }

// Keeps only the pointer, so a test may compare it later but must not look through it once the
// context is gone. Setting bind_status beforehand lets a test play a failing bind.
int32_t TestState::BindHost(HostContext* context) {
    bound_with = context;
    return bind_status;
}

bool TestEffect::UpdateEffect(float time) {
    ++updates;
    return KyrEffectState::UpdateEffect(time);
}

// Unlike UpdateEffect, which returns the base class's result, this does not call the base and
// always reports true.
bool TestEffect::DrawEffect() {
    ++draws;
    return true;
}

// The time starts at -1 in the class, so an update at time 0 can be told from no update at all.
void TestLight::UpdateTime(float time) {
    last_time = time;
    KyrLight::UpdateTime(time);
}

namespace {

// Gives "?" for a null object as well as for an unnamed one, so every recorded line has a last
// word. StateKinds relies on that word when it cuts the name off.
std::string NameOf(const KyrObject* object) { return object && object->GetName() ? object->GetName() : "?"; }

}  // namespace

void RecordingRenderer::DrawTriMesh(KyrTriMesh& mesh) { calls.push_back("mesh " + NameOf(&mesh)); }
void RecordingRenderer::DrawScreenPolygon(KyrScreenPolygon&) { calls.push_back("screen polygon"); }
void RecordingRenderer::DrawPolypoint(KyrPolypoint& polypoint) { calls.push_back("polypoint " + NameOf(&polypoint)); }
void RecordingRenderer::DrawPolyline(KyrPolyline& polyline) { calls.push_back("polyline " + NameOf(&polyline)); }

void RecordingRenderer::ReleaseTexture(KyrTexture* texture) { calls.push_back("release texture " + NameOf(texture)); }
void RecordingRenderer::ReleaseProgram(KyrObject* program) { calls.push_back("release program " + NameOf(program)); }

void RecordingRenderer::Record(const char* what, KyrRenderState* state) {
    calls.push_back(std::string("state ") + what + " " + NameOf(state));
}

// rfind with position 0 tests for the prefix only. Whatever is not a state line stays, which
// includes "clear" and the release lines, so a test that clears or releases finds those here too.
std::vector<std::string> RecordingRenderer::Drawn() const {
    std::vector<std::string> drawn;
    for (const std::string& call : calls)
        if (call.rfind("state ", 0) != 0) drawn.push_back(call);
    return drawn;
}

// For "state vertex color sky" the rest is "vertex color sky" and the kind "vertex color". Cutting
// at the last space keeps kinds of two words whole, but it needs state names without spaces: a
// state named "my sky" would give "vertex color my".
std::vector<std::string> RecordingRenderer::StateKinds() const {
    std::vector<std::string> kinds;
    for (const std::string& call : calls) {
        if (call.rfind("state ", 0) != 0) continue;
        const std::string rest = call.substr(6);
        // The kind is everything before the state's name, the last word.
        kinds.push_back(rest.substr(0, rest.rfind(' ')));
    }
    return kinds;
}

// ---- Sample scenes ----

KyrTriMesh* MakeCube(const char* name, float h) {
    // Corners 0 to 3 lie on the plane z = -h and 4 to 7 on z = +h, each set going round its square
    // in the same order. The index list below depends on this numbering.
    auto* vertices = new KyrSmartVector3fDataContainer(
        {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}});
    auto* colors = new KyrSmartColorRGBDataContainer(std::vector<KyrColorRGB>(8, {0.5f, 0.25f, 1.0f}));
    auto* uv = new KyrSmartVector2fDataContainer(
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Two triangles for each of the six sides, in the order -z, +z, -y, +y, +x, -x. Each is wound
    // so that its right-hand normal points outwards: 4, 5, 6 gives +z. Reordering a triple would
    // turn that face inside out.
    auto* indices = new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                  2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3});
    // One entry per triangle, not per corner, so the count must match the 12 given to
    // SetTriangles.
    auto* groups = new KyrSmartIntDataContainer(std::vector<uint32_t>(12, 1));
    auto* mesh = new KyrTriMesh();
    mesh->SetName(name);
    // The normals container is present but empty. MakeSampleScene has it filled through
    // FinishLoad; the other scenes do not make that call.
    mesh->SetData(8, vertices, new KyrSmartVector3fDataContainer(), colors, {uv, nullptr, nullptr, nullptr, nullptr});
    mesh->SetTriangles(12, indices, groups);
    return mesh;
}

KyrRef<KyrNode> MakeSampleScene(bool with_test_classes) {
    KyrRef<KyrNode> root = new KyrNode(3, 2);
    root->SetName("root");
    root->Local().translate = {1, 2, 3};

    auto* group = new KyrNode();
    group->SetName("group");
    group->Offset().translate = {0, 0, 5};
    group->Local().rotate = {0.7071068f, 0, 0.7071068f, 0};
    // The states take two different state types, so both stay on the group. This is the only part
    // that needs the registered test classes when the scene is loaded from a stream.
    if (with_test_classes) {
        group->SetState(new TestState(KyrRenderState::ALPHA, "alpha"));
        group->SetState(new TestState(KyrRenderState::CULL, "cull"));
        auto* controller = new TestController();
        controller->SetName("spin");
        controller->SetMode(KyrController::PREPROCESS);
        controller->SetTimeRange(0.0f, 4.0f);
        group->AttachController(controller);
        group->AttachEffect(new TestEffect());
    }
    root->AttachChild(group);

    KyrTriMesh* cube = MakeCube("cube");
    cube->FinishLoad();  // builds the normals from the smoothing groups
    cube->Local().scale = {2, 2, 2};
    group->AttachChild(cube);

    auto* line = new KyrPolyline();
    line->SetName("line");
    line->SetData(3, new KyrSmartVector3fDataContainer({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), nullptr, nullptr);
    line->SetClosed(true);
    line->SetActiveQuantity(3);
    // Comes last, when the points, the closed flag and the active quantity are all in place.
    line->RebuildIndices();
    group->AttachChild(line);

    auto* switch_node = new KyrSwitchNode();
    switch_node->SetName("switch");
    auto* points = new KyrPolypoint();
    points->SetName("points");
    points->SetData(2, new KyrSmartVector3fDataContainer({{0, 1, 0}, {0, 2, 0}}), nullptr, nullptr);
    points->SetActiveQuantity(2);
    switch_node->AttachChild(points);
    switch_node->SetActiveChild(0);
    root->AttachChild(switch_node);

    auto* lod = new KyrDlodNode();
    lod->SetName("lod");
    lod->SetModelCenter({0, 0, 1});
    // A strip sharing the cube's vertices, near; a node, far.
    auto* strip = new KyrTriMesh();
    strip->SetName("strip");
    // Passes the cube's own vertex container, not a copy, so a stream meets one container through
    // two meshes. The strip's indices must stay below the cube's 8 vertices.
    strip->SetData(8, cube->GetVertices(), nullptr, nullptr);
    strip->SetPrimitiveType(KyrTriMesh::TRIANGLE_STRIP);
    // A strip of n indices makes n - 2 triangles, hence 4 for these six.
    strip->SetTriangles(4, new KyrSmartIntDataContainer({0, 1, 3, 2, 7, 6}));
    lod->AttachChild(strip);
    lod->AttachChild(new KyrNode());
    // The distance ranges go by child index, so they depend on the strip being attached first and
    // the empty node second. They meet at 10, which leaves no gap between near and far.
    lod->SetModelDistance(0, 0.0f, 10.0f);
    lod->SetModelDistance(1, 10.0f, 1000.0f);
    root->AttachChild(lod);

    auto* billboard = new KyrBillboardNode();
    billboard->SetName("billboard");
    root->AttachChild(billboard);
    auto* camera_node = new KyrCameraNode();
    camera_node->SetName("camera");
    root->AttachChild(camera_node);
    auto* light_node = new KyrLightNode();
    light_node->SetName("lamp");
    light_node->SetVisible(false);
    root->AttachChild(light_node);
    root->SetChild(root->GetQuantity() + 1, new KyrNode());  // leaves an empty slot before it
    return root;
}

KyrRef<KyrNode> MakeLitScene() {
    KyrRef<KyrNode> root = new KyrNode();
    root->SetName("lit root");

    auto* sun = new KyrDirectionalLight();
    sun->SetName("sun");
    // Values here and below differ from the defaults on purpose: a field left at its default looks
    // the same after loading whether or not it was streamed. A new field of a state or light
    // should get such a value too.
    sun->diffuse = {1.0f, 0.9f, 0.8f};
    sun->intensity = 0.5f;
    sun->view_flip = true;
    auto* sky = new KyrLightState();
    sky->AttachLight(sun);
    root->SetState(sky);
    auto* material = new KyrMaterialState();
    material->diffuse = {0.1f, 0.2f, 0.3f};
    material->shininess = 20.0f;
    root->SetState(material);
    auto* cull = new KyrCullState();
    cull->front_face = KyrCullState::CW;
    root->SetState(cull);
    auto* depth = new KyrZBufferState();
    depth->enabled = depth->write = true;
    depth->compare_func = KyrZBufferState::LEQUAL;
    root->SetState(depth);

    auto* group = new KyrNode();
    group->SetName("lit group");
    root->AttachChild(group);
    auto* alpha = new KyrAlphaState();
    alpha->test = true;
    alpha->test_func = KyrAlphaState::GEQUAL;
    alpha->test_ref = 0.5f;
    group->SetState(alpha);
    auto* blending = new KyrBlendingState();
    blending->enabled = true;
    blending->src_func = KyrBlendingState::SRC_ALPHA_SATURATE;
    blending->dst_func = KyrBlendingState::ONE_MINUS_SRC_ALPHA;
    blending->color = {0.25f, 0.5f, 0.75f};
    group->SetState(blending);
    auto* dither = new KyrDitherState();
    dither->enabled = true;
    group->SetState(dither);
    auto* fog = new KyrFogState();
    fog->enabled = true;
    fog->end = 100.0f;
    fog->density_func = KyrFogState::EXPSQR;
    group->SetState(fog);
    auto* offset = new KyrPolygonOffsetState();
    offset->line_enabled = true;
    offset->bias = -4.0f;
    group->SetState(offset);
    auto* shade = new KyrShadeState();
    shade->mode = KyrShadeState::FLAT;
    group->SetState(shade);
    auto* texture = new KyrTexture(new KyrImage("wood.jpg"));
    texture->SetName("wood");
    texture->apply = KyrTexture::APPLY_COMBINE;
    texture->uv_mode = KyrTexture::WRAP_S_WRAP_T;
    texture->combine_source[5] = KyrTexture::SOURCE_PREVIOUS;
    texture->combine_scale_alpha = KyrTexture::SCALE_FOUR;
    auto* textures = new KyrTextureState();
    textures->SetTexture(0, texture);
    group->SetState(textures);
    auto* colors = new KyrVertexColorState();
    colors->enabled = true;
    colors->mode = KyrVertexColorState::DIFFUSE;
    group->SetState(colors);
    auto* wireframe = new KyrWireframeState();
    wireframe->enabled = true;
    group->SetState(wireframe);
    auto* effect = new KyrCgFXState();
    effect->SetName("glass.fx");
    group->SetState(effect);
    auto* bulb = new KyrPointLight();
    bulb->SetName("bulb");
    bulb->attenuate_enabled = true;
    bulb->linear_attenuation = 0.25f;
    // The second light state, below the root's: the lit cube is under both, so its effective light
    // state has to combine the sun and the bulb.
    auto* lamps = new KyrLightState();
    lamps->AttachLight(bulb);
    group->SetState(lamps);
    group->AttachChild(MakeCube("lit cube"));

    auto* eye = new KyrCamera();
    eye->SetName("eye");
    eye->SetCameraType(KyrCamera::TARGET);
    eye->SetFrustum(60.0f, 1.5f, 0.5f, 200.0f);
    eye->SetFOV(60.0f);
    eye->SetOrtographic(true);
    auto* eye_node = new KyrCameraNode(eye);
    eye_node->Local().translate = {0, 0, 10};
    root->AttachChild(eye_node);
    // Refers to the same camera as the camera node. After a round trip through a stream both nodes
    // must again share one object; the spot light and its two nodes below repeat the pattern.
    root->AttachChild(new KyrCameraTargetNode(eye));

    auto* spot = new KyrSpotLight();
    spot->SetName("spot");
    spot->SetTargetType(KyrLight::TARGET);
    spot->angle = 30.0f;
    spot->exponent = 0.5f;
    spot->specular = {1, 1, 1};
    auto* spot_node = new KyrLightNode(spot);
    spot_node->Local().translate = {0, 5, 0};
    root->AttachChild(spot_node);
    root->AttachChild(new KyrLightTargetNode(spot));
    return root;
}

void FillSampleStream(KyrStream& stream, bool with_test_classes) {
    KyrRef<KyrNode> root = MakeSampleScene(with_test_classes);
    stream.Insert(root.Get());
    // The lookup depends on the name MakeSampleScene gives its cube, and the cast below is
    // unchecked. Renaming that mesh, or giving the name to an object of another class, has to be
    // matched here.
    KyrObject* cube = root->FindByName("cube");
    stream.Insert(new KyrScreenPolygon(static_cast<KyrTriMesh*>(cube)));
}

KyrRef<KyrNode> MakeLargeScene(int groups, int meshes) {
    KyrRef<KyrNode> root = new KyrNode(groups, 1);
    root->SetName("root");
    for (int g = 0; g < groups; ++g) {
        auto* group = new KyrNode(meshes, 1);
        group->Local().translate = {float(g), 0, 0};
        for (int m = 0; m < meshes; ++m) {
            // Half sizes grow by 0.01 per mesh, so the cubes of a group differ in their vertices.
            // Every cube brings six containers of its own: 10 groups of 10 meshes make 100 cubes,
            // 600 containers and 1200 triangles.
            KyrTriMesh* cube = MakeCube("cube", 0.5f + 0.01f * float(m));
            cube->Local().translate = {0, float(m), 0};
            group->AttachChild(cube);
        }
        root->AttachChild(group);
    }
    return root;
}

std::vector<uint8_t> SaveBody(KyrObject* object) {
    // A fresh stream for each call keeps objects from an earlier save out of the body, so the
    // bodies of two calls can be compared.
    KyrStream stream;
    stream.Insert(object);
    std::vector<uint8_t> body;
    stream.SaveBuffer(body);
    return body;
}

}  // namespace vistrada::testing
