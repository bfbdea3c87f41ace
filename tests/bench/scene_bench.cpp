// Scene-graph speed: the per-frame update of a large transform tree, the
// per-frame propagation of render states to its leaves (beside the plain walk
// it replaced), one animated frame of the player with a keyframe controller on
// every node (beside OpenSceneGraph playing the same keys, when it was found
// at configure time), and the load and save speed of a large scene stream.
//
//   taskset -c 1 build/tests/bench/scene_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#include "scene/nodes/kyr_node.h"
#include "scene/core/kyr_stream.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/animation/kyr_keyframe_controller.h"
#include "scene_player/scene_frame.h"
#include "tests/bench/animation_keys.h"
#include "tests/bench/stated_levels.h"
#include "tests/support/reference_state_propagation.h"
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
// 19,600 meshes under 140 groups with the stated levels' states.
struct StatedTree {
    // `made` sees every spatial right after it is made, root first and each
    // group before its meshes, with its index in that order.
    explicit StatedTree(const std::function<void(KyrSpatial&, int)>& made = nullptr) : root(new KyrNode(kGroups, 1)) {
        int index = 0;
        const auto report = [&](KyrSpatial& spatial) {
            if (made) made(spatial, index);
            ++index;
        };
        report(*root);
        bench::SetRootStates(*root, true);
        for (int g = 0; g < kGroups; ++g) {
            auto* group = new KyrNode(kNodesPerGroup, 1);
            report(*group);
            bench::SetGroupStates(*group);
            for (int n = 0; n < kNodesPerGroup; ++n) {
                meshes.push_back(new KyrTriMesh());
                report(*meshes.back());
                group->AttachChild(meshes.back());
            }
            groups.push_back(group);
            root->AttachChild(group);
        }
        spatials = index;
    }

    KyrRef<KyrNode> root;
    std::vector<KyrNode*> groups;
    std::vector<KyrTriMesh*> meshes;
    int spatials = 0;
};

void CountPerMesh(benchmark::State& state, size_t meshes) {
    state.counters["ns/mesh"] = benchmark::Counter(double(meshes) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UpdateRenderStates19600(benchmark::State& state) {
    StatedTree tree;
    for (auto _ : state) {
        tree.root->UpdateRenderStates();
        benchmark::DoNotOptimize(tree.meshes.back()->GetEffectiveState(KyrRenderState::LIGHT));
    }
    CountPerMesh(state, tree.meshes.size());
}
BENCHMARK(BM_UpdateRenderStates19600)->Unit(benchmark::kMicrosecond);

// The same tree propagated the plain way, as the tree did before it shared
// what siblings have in common: every geometry resolves its 14 types anew and
// gets a light union of its own.
void BM_UpdateRenderStates19600_PlainWalk(benchmark::State& state) {
    StatedTree tree;
    testing::ReferenceStates effective;
    for (auto _ : state) {
        testing::PropagateByReference(*tree.root, effective);
        benchmark::DoNotOptimize(effective.effective.back()[KyrRenderState::LIGHT].Get());
    }
    CountPerMesh(state, tree.meshes.size());
}
BENCHMARK(BM_UpdateRenderStates19600_PlainWalk)->Unit(benchmark::kMicrosecond);

// Eight shared keys of every channel on one spatial, played in a loop.
void AttachKeys(KyrSpatial& spatial, int index) {
    std::vector<float> times;
    std::vector<KyrVector3f> translate;
    std::vector<KyrQuaternion> rotate;
    std::vector<float> scale;
    // One block per array, as a scene stream loads them.
    times.reserve(bench::kKeys);
    translate.reserve(bench::kKeys);
    rotate.reserve(bench::kKeys);
    scale.reserve(bench::kKeys);
    for (int k = 0; k < bench::kKeys; ++k) {
        const bench::AnimationKey key = bench::KeyOf(index, k);
        times.push_back(key.time);
        translate.push_back({key.translate[0], key.translate[1], key.translate[2]});
        rotate.push_back({key.rotate_wxyz[0], key.rotate_wxyz[1], key.rotate_wxyz[2], key.rotate_wxyz[3]});
        scale.push_back(key.scale);
    }
    auto* keys = new KyrKeyframeController();
    keys->SetSharedKeys(std::move(times), std::move(translate), std::move(rotate), std::move(scale));
    keys->SetTimeRange(0.0f, bench::kKeyPeriod);
    keys->SetRepeat(KyrController::WRAP);
    spatial.AttachController(keys);
}

// The stated tree with a keyframe controller on every node (the root, the
// groups and the meshes), one frame in the scene player's update order:
// render states from the root, preprocess controllers, world data with the
// keyframe controllers and bounds, postprocess controllers.
void BM_AnimatedFrame19600(benchmark::State& state) {
    // Each controller is made with its spatial, as a scene stream or an
    // OpenSceneGraph user would make them.
    StatedTree tree(AttachKeys);
    int frame = 0;
    for (auto _ : state) {
        UpdateSceneForFrame(*tree.root, bench::FrameTime(frame++));
        benchmark::DoNotOptimize(tree.root->GetNodeBound());
    }
    state.counters["nodes"] = double(tree.spatials);
    CountPerMesh(state, tree.meshes.size());
}
BENCHMARK(BM_AnimatedFrame19600)->Unit(benchmark::kMicrosecond);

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
