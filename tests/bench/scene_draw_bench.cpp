// Scene drawing speed: the draw traversal of 19,600 meshes, each with an
// effect model, under 140 groups with lights, material, cull, depth, alpha,
// texture and light states, drawn by the OpenGL scene renderer into a 64 x 64
// hidden window (so that the rasteriser does not dominate), beside the same
// traversal with a renderer that makes no graphics call at all: the
// difference is the GL driver's share. `perf record -e cpu-clock` over the
// first benchmark splits the rest by library.
//
//   SDL_VIDEODRIVER=offscreen build/tests/bench/scene_draw_bench
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "platform/gl_window.h"
#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/core/host_context.h"
#include "scene/nodes/kyr_node.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene_player/kyr_opengl_camera.h"
#include "scene_player/kyr_opengl_renderer.h"
#include "scene_player/scene_frame.h"
#include "tests/bench/draw_set_up.h"
#include "tests/bench/stated_levels.h"

namespace vistrada {
namespace {

constexpr int kGroups = 140;
constexpr int kMeshesPerGroup = 140;
constexpr int kSize = 64;

KyrTriMesh* SmallMesh(float x, float y) {
    auto* mesh = new KyrTriMesh();
    mesh->SetData(4,
                  new KyrSmartVector3fDataContainer({{x, y, 0}, {x + 0.5f, y, 0}, {x + 0.5f, y + 0.5f, 0}, {x, y + 0.5f, 0}}),
                  new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(4, {0, 0, 1})), nullptr);
    mesh->SetTriangles(2, new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2}));
    mesh->AttachEffect(new KyrEffectModel());
    return mesh;
}

KyrRef<KyrNode> MakeDrawTree() {
    KyrRef<KyrNode> root = new KyrNode(kGroups, 1);
    bench::SetRootStates(*root, false);
    for (int g = 0; g < kGroups; ++g) {
        auto* group = new KyrNode(kMeshesPerGroup, 1);
        bench::SetGroupStates(*group);
        for (int n = 0; n < kMeshesPerGroup; ++n)
            group->AttachChild(SmallMesh(float(g % 20) - 10.0f, float(n % 20) - 10.0f));
        root->AttachChild(group);
    }
    root->UpdateRenderStates();
    root->UpdateGeometricState(0.0f, true);
    return root;
}

// A renderer that applies states and dispatches drawables, making no
// graphics call: our traversal alone.
class NullRenderer final : public KyrRenderer {
public:
    NullRenderer() : KyrRenderer(kSize, kSize) {}
    void ClearBuffers() override {}
    void ClearBackBuffer() override {}
    void ClearZBuffer() override {}
    void ClearStencilBuffer() override {}
    void ClearBuffers(int32_t, int32_t, int32_t, int32_t) override {}
    void ClearBackBuffer(int32_t, int32_t, int32_t, int32_t) override {}
    void ClearZBuffer(int32_t, int32_t, int32_t, int32_t) override {}
    void ClearStencilBuffer(int32_t, int32_t, int32_t, int32_t) override {}
    void DrawTriMesh(KyrTriMesh& mesh) override { mesh.DrawEffects(*this); }
    void SetAlphaState(KyrRenderState* s) override { Touch(s); }
    void SetBlendingState(KyrRenderState* s) override { Touch(s); }
    void SetCullState(KyrRenderState* s) override { Touch(s); }
    void SetDitherState(KyrRenderState* s) override { Touch(s); }
    void SetFogState(KyrRenderState* s) override { Touch(s); }
    void SetLightState(KyrRenderState* s) override { Touch(s); }
    void SetMaterialState(KyrRenderState* s) override { Touch(s); }
    void SetPolygonOffsetState(KyrRenderState* s) override { Touch(s); }
    void SetShadeState(KyrRenderState* s) override { Touch(s); }
    void SetTextureState(KyrRenderState* s) override { Touch(s); }
    void SetVertexColorState(KyrRenderState* s) override { Touch(s); }
    void SetWireframeState(KyrRenderState* s) override { Touch(s); }
    void SetZBufferState(KyrRenderState* s) override { Touch(s); }
    void SetCgFXState(KyrRenderState* s) override { Touch(s); }
    uintptr_t sum = 0;

private:
    void Touch(KyrRenderState* s) { sum += reinterpret_cast<uintptr_t>(s); }
};

class NullDraws final : public KyrEffectDrawApi {
public:
    void DrawElements(uint32_t, int32_t count, const void*) override { indices += count; }
    int64_t indices = 0;
};

void PerMesh(benchmark::State& state) {
    state.counters["meshes"] = kGroups * kMeshesPerGroup;
    state.counters["ns/mesh"] = benchmark::Counter(double(kGroups * kMeshesPerGroup) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole frame through OpenGL, waiting for the GL to finish.
void BM_DrawTraversalOpenGL19600(benchmark::State& state) {
    bench::DrawSetUp gl(kSize);
    if (!gl.renderer) return state.SkipWithError("no GL context");
    KyrRef<KyrNode> root = MakeDrawTree();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LoadProjection(CameraProjection(*gl.camera, kSize, kSize));
        DrawSceneThroughCamera(*gl.renderer, *root, *gl.camera, false);
        glFinish();
    }
    PerMesh(state);
}
BENCHMARK(BM_DrawTraversalOpenGL19600)->Unit(benchmark::kMillisecond);

// Traversal, state dispatch and effect chains, without graphics calls.
void BM_DrawTraversalNoGraphics19600(benchmark::State& state) {
    KyrRef<KyrNode> root = MakeDrawTree();
    NullRenderer renderer;
    NullDraws draws;
    KyrEffectDrawApi* previous = KyrEffectDrawApi::Get();
    KyrEffectDrawApi::Install(&draws);
    KyrRef<KyrCamera> camera = new KyrCamera();
    HostContext draw;
    draw.kind = HostContext::kDraw;
    PushHostContext(draw);
    for (auto _ : state) {
        renderer.SetCamera(camera.Get());
        renderer.ApplyDefaultStates();
        renderer.DrawScene(*root);
        renderer.SetCamera(nullptr);
    }
    PopHostContext();
    KyrEffectDrawApi::Install(previous);
    benchmark::DoNotOptimize(renderer.sum);
    if (draws.indices == 0) state.SkipWithError("nothing drawn");
    PerMesh(state);
}
BENCHMARK(BM_DrawTraversalNoGraphics19600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrada

BENCHMARK_MAIN();
