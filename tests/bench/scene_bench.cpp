// Scene-graph speed: the per-frame update of a large transform tree, the
// per-frame propagation of render states to its leaves, and the load and
// save speed of a large scene stream.
//
//   build/tests/bench/scene_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "scene/states/kyr_alpha_state.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/states/kyr_light_state.h"
#include "scene/states/kyr_material_state.h"
#include "scene/nodes/kyr_node.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/core/kyr_stream.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/states/kyr_z_buffer_state.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

constexpr int kGroups = 140;
constexpr int kNodesPerGroup = 140;

// A root, 140 groups and 140 transform nodes in each: 19,600 leaves.
struct TransformTree {
    TransformTree() : root(new KyrNode(kGroups, 1)) {
        for (int g = 0; g < kGroups; ++g) {
            auto* group = new KyrNode(kNodesPerGroup, 1);
            group->Local().translate = {float(g), 0, 0};
            for (int n = 0; n < kNodesPerGroup; ++n) {
                auto* node = new KyrNode(0, 1);
                node->SetNodeBound({{0, 0, 0}, 0.5f});
                group->AttachChild(node);
                nodes.push_back(node);
            }
            root->AttachChild(group);
        }
    }

    // A new local transform for every node: a turn about y, a translation and
    // a uniform scale that change with the frame.
    void Animate(int frame) {
        const float angle = 0.01f * float(frame);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const float a = angle + 0.001f * float(i);
            KyrTransformLayer& local = nodes[i]->Local();
            local.rotate = {std::cos(a * 0.5f), 0, std::sin(a * 0.5f), 0};
            local.translate = {std::sin(a), float(i % kNodesPerGroup), std::cos(a)};
            const float s = 1.0f + 0.1f * std::sin(a);
            local.scale = {s, s, s};
        }
    }

    KyrRef<KyrNode> root;
    std::vector<KyrNode*> nodes;
};

void BM_UpdateGeometricState19600(benchmark::State& state) {
    TransformTree tree;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tree.Animate(frame++);
        state.ResumeTiming();
        tree.root->UpdateGeometricState(float(frame) / 60.0f, true);
        benchmark::DoNotOptimize(tree.root->GetNodeBound());
    }
    state.counters["nodes"] = double(tree.nodes.size());
    state.counters["ns/node"] = benchmark::Counter(double(tree.nodes.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateGeometricState19600)->Unit(benchmark::kMicrosecond);

// The same frame with the changes of the local transforms included.
void BM_AnimateAndUpdate19600(benchmark::State& state) {
    TransformTree tree;
    int frame = 0;
    for (auto _ : state) {
        tree.Animate(frame++);
        tree.root->UpdateGeometricState(float(frame) / 60.0f, true);
        benchmark::DoNotOptimize(tree.root->GetNodeBound());
    }
}
BENCHMARK(BM_AnimateAndUpdate19600)->Unit(benchmark::kMicrosecond);

// The scene player propagates render states from the root every frame:
// 19,600 meshes under 140 groups, with lights, material, cull and depth
// states at the root and alpha, texture and light states on every group, so
// that each mesh resolves 14 states and gets a union of three lights.
void BM_UpdateRenderStates19600(benchmark::State& state) {
    KyrRef<KyrNode> root = new KyrNode(kGroups, 1);
    auto* sky = new KyrLightState();
    sky->AttachLight(new KyrPointLight());
    sky->AttachLight(new KyrPointLight());
    root->SetState(sky);
    root->SetState(new KyrMaterialState());
    root->SetState(new KyrCullState());
    root->SetState(new KyrZBufferState());
    std::vector<KyrTriMesh*> meshes;
    for (int g = 0; g < kGroups; ++g) {
        auto* group = new KyrNode(kNodesPerGroup, 1);
        group->SetState(new KyrAlphaState());
        auto* textures = new KyrTextureState();
        textures->SetTexture(0, new KyrTexture());
        group->SetState(textures);
        auto* lamp = new KyrLightState();
        lamp->AttachLight(new KyrPointLight());
        group->SetState(lamp);
        for (int n = 0; n < kNodesPerGroup; ++n) {
            meshes.push_back(new KyrTriMesh());
            group->AttachChild(meshes.back());
        }
        root->AttachChild(group);
    }
    for (auto _ : state) {
        root->UpdateRenderStates();
        benchmark::DoNotOptimize(meshes.back()->GetEffectiveState(KyrRenderState::LIGHT));
    }
    state.counters["ns/mesh"] = benchmark::Counter(double(meshes.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateRenderStates19600)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> LargeBody() {
    KyrRef<KyrNode> root = testing::MakeLargeScene(40, 50);
    return testing::SaveBody(root.Get());
}

void BM_LoadSceneStream(benchmark::State& state) {
    const std::vector<uint8_t> body = LargeBody();
    for (auto _ : state) {
        KyrStream stream;
        if (!stream.LoadBuffer(0, int32_t(body.size()), body.data())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(stream.GetObjectAt(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
    state.counters["body bytes"] = double(body.size());
}
BENCHMARK(BM_LoadSceneStream)->Unit(benchmark::kMillisecond);

void BM_SaveSceneStream(benchmark::State& state) {
    const std::vector<uint8_t> body = LargeBody();
    KyrStream stream;
    stream.LoadBuffer(0, int32_t(body.size()), body.data());
    for (auto _ : state) {
        std::vector<uint8_t> saved;
        stream.SaveBuffer(saved);
        benchmark::DoNotOptimize(saved.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_SaveSceneStream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrada

BENCHMARK_MAIN();
