// Scene-graph test support: small classes standing in for the controller,
// render-state, effect and light kinds (with type records of their own), a
// renderer that records what the draw traversal asks of it, and sample scenes
// that use every class the stream can load.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scene/core/host_context.h"

#include "scene/animation/kyr_controller.h"
#include "scene/animation/kyr_rada_controller.h"
#include "scene/effects/kyr_effect_state.h"
#include "scene/lights/kyr_light.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_render_state.h"
#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada::testing {

extern const KyrTypeRecord kTestControllerType;  // "KyrTestController", a KyrController
extern const KyrTypeRecord kTestStateType;       // "KyrTestState", a KyrRenderState
extern const KyrTypeRecord kTestEffectType;      // "KyrTestEffect", a KyrEffectState

// Adds the three streamable test classes to the factory (once).
void RegisterSceneTestClasses();

// Counts its updates and remembers the last time; streamed like the base.
class TestController : public KyrController {
public:
    static const KyrTypeRecord& ClassType() { return kTestControllerType; }
    const KyrTypeRecord& GetType() const override { return kTestControllerType; }
    bool Update(float time) override;

    int updates = 0;
    float last_time = 0.0f;
    // Appended to on every update, when set: the order of a pass.
    std::vector<std::string>* log = nullptr;
};

// A controller whose type record the test chooses (to stand for the skin or
// morph controllers); not streamed.
class TypedController : public KyrController {
public:
    explicit TypedController(const KyrTypeRecord& type) : type_(type) {}
    const KyrTypeRecord& GetType() const override { return type_; }
    bool Update(float) override { return false; }

private:
    const KyrTypeRecord& type_;
};

class TestTrack : public KyrRadaController {
public:
    explicit TestTrack(int32_t param_id) { SetParamID(param_id); }
    bool Update(float) override { return false; }
};

// A render state of any state type; streams its type as one integer.
class TestState : public KyrRenderState {
public:
    explicit TestState(int32_t state_type = ALPHA, const char* name = nullptr);
    static const KyrTypeRecord& ClassType() { return kTestStateType; }
    const KyrTypeRecord& GetType() const override { return kTestStateType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    int32_t DiskUsed() const override { return KyrRenderState::DiskUsed() + 4; }
    int32_t GetStateType() const override { return state_type_; }
    void UpdateTime(float time) override;
    // Host data: one 32-bit value, written and read by the host fixture
    // (scene_host_fixture.cpp) when a test links it, since the scene tests
    // link no player code; binding reports `bind_status`.
    int32_t SaveHostData(ChunkWriter& file) override;
    int32_t LoadHostData(ChunkReader& file) override;
    static inline int32_t (*save_host_value)(ChunkWriter& file, uint32_t value) = nullptr;
    static inline int32_t (*load_host_value)(ChunkReader& file, uint32_t& value) = nullptr;
    int32_t BindHost(HostContext* context) override;

    int time_updates = 0;
    uint32_t host_value = 0;
    int32_t bind_status = 0;
    HostContext* bound_with = nullptr;

private:
    int32_t state_type_;
};

class TestEffect : public KyrEffectState {
public:
    static const KyrTypeRecord& ClassType() { return kTestEffectType; }
    const KyrTypeRecord& GetType() const override { return kTestEffectType; }
    int32_t GetEffectType() const override { return 0; }
    bool UpdateEffect(float time) override;
    bool DrawEffect() override;

    int updates = 0;
    int draws = 0;
};

class TestLight : public KyrLight {
public:
    int32_t GetLightType() const override { return 2; }
    void SetTarget(const KyrMatrix4& target_world) override { target = target_world; }
    void UpdateDirection() override {}
    void LightVertices(const KyrLitVertices&) override {}
    void LightVerticesAt(const KyrLitVertices&) override {}
    void SetWorldTransform(const KyrMatrix4& world_matrix) override { world = world_matrix; }
    void UpdateTime(float time) override;

    KyrMatrix4 target;
    KyrMatrix4 world;
    float last_time = -1.0f;
};

// Records every call of the draw traversal as a line: "mesh <name>",
// "polyline <name>", "polypoint <name>", "screen polygon", "state <kind>
// <name>" (kinds: alpha, blending, cull, dither, fog, light, material,
// offset, shade, texture, vertex color, wireframe, zbuffer, cgfx),
// "release texture <name>", "release program <name>", "clear".
class RecordingRenderer : public KyrRenderer {
public:
    RecordingRenderer() : KyrRenderer(320, 200) {}
    void ClearBuffers() override { calls.push_back("clear"); }
    void ClearBackBuffer() override { calls.push_back("clear"); }
    void ClearZBuffer() override { calls.push_back("clear"); }
    void ClearStencilBuffer() override { calls.push_back("clear"); }
    void ClearBuffers(int32_t, int32_t, int32_t, int32_t) override { calls.push_back("clear"); }
    void ClearBackBuffer(int32_t, int32_t, int32_t, int32_t) override { calls.push_back("clear"); }
    void ClearZBuffer(int32_t, int32_t, int32_t, int32_t) override { calls.push_back("clear"); }
    void ClearStencilBuffer(int32_t, int32_t, int32_t, int32_t) override { calls.push_back("clear"); }
    void DrawTriMesh(KyrTriMesh& mesh) override;
    void DrawScreenPolygon(KyrScreenPolygon& polygon) override;
    void DrawPolypoint(KyrPolypoint& polypoint) override;
    void DrawPolyline(KyrPolyline& polyline) override;
    void ReleaseTexture(KyrTexture* texture) override;
    void ReleaseProgram(KyrObject* program) override;
    void SetAlphaState(KyrRenderState* state) override { Record("alpha", state); }
    void SetBlendingState(KyrRenderState* state) override { Record("blending", state); }
    void SetCullState(KyrRenderState* state) override { Record("cull", state); }
    void SetDitherState(KyrRenderState* state) override { Record("dither", state); }
    void SetFogState(KyrRenderState* state) override { Record("fog", state); }
    void SetLightState(KyrRenderState* state) override { Record("light", state); }
    void SetMaterialState(KyrRenderState* state) override { Record("material", state); }
    void SetPolygonOffsetState(KyrRenderState* state) override { Record("offset", state); }
    void SetShadeState(KyrRenderState* state) override { Record("shade", state); }
    void SetTextureState(KyrRenderState* state) override { Record("texture", state); }
    void SetVertexColorState(KyrRenderState* state) override { Record("vertex color", state); }
    void SetWireframeState(KyrRenderState* state) override { Record("wireframe", state); }
    void SetZBufferState(KyrRenderState* state) override { Record("zbuffer", state); }
    void SetCgFXState(KyrRenderState* state) override { Record("cgfx", state); }
    // Only the drawn objects, in order.
    std::vector<std::string> Drawn() const;
    // Only the state kinds applied, in order.
    std::vector<std::string> StateKinds() const;

    std::vector<std::string> calls;

    // Lets a test play the concrete renderer's part.
    void SetTextureUnitCount(int32_t count) { texture_unit_count_ = count; }

private:
    void Record(const char* what, KyrRenderState* state);
};

// A cube of 8 corners and 12 triangles (a list), all in smoothing group 1,
// with colours and one texture-coordinate set.
KyrTriMesh* MakeCube(const char* name, float half_size = 1.0f);

// A scene that uses every class the stream loads: a root node with a group
// (a test state, controller and effect; a cube with smoothing groups whose
// normals are already built; a polyline), a switch node with a polypoint, a
// level-of-detail node, a billboard, camera and light nodes without camera or
// light, an empty slot, and meshes sharing their vertex data. Without the
// test classes the group carries no state, controller or effect (a scene
// every program can load).
KyrRef<KyrNode> MakeSampleScene(bool with_test_classes = true);

// A scene with a state of every kind: a root holding a light state (a
// directional light) and material, cull and z-buffer states; a group with
// alpha, blending, dither, fog, polygon offset, shade, texture (one texture
// of image "wood.jpg" on unit 0), vertex colour, wireframe and effect-file
// states and a second light state (a point light) above a cube "lit cube";
// camera, camera target, light and light target nodes placing a target
// camera "eye" and a target spot light "spot"; every field away from its
// default somewhere.
KyrRef<KyrNode> MakeLitScene();

// A stream holding the sample scene and a screen polygon that shares its cube
// (two top-level objects).
void FillSampleStream(KyrStream& stream, bool with_test_classes = true);

// `groups` nodes under a root, each holding `meshes` small meshes with their
// own containers: a large body for load-speed measurements.
KyrRef<KyrNode> MakeLargeScene(int groups, int meshes);

// The body of a stream whose only top-level object is `object`.
std::vector<uint8_t> SaveBody(KyrObject* object);

}  // namespace vistrada::testing
