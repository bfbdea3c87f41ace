// Tracks per frame: the morph blend of a 10,000-vertex mesh with 4 targets
// beside the memory-bandwidth floor of the bytes it moves (a plain memcpy of
// as many bytes, in the same run), the blend with the normals rebuilt, and a
// scene animated by a track of every kind, counting the allocations a frame
// makes (there should be none).
//
// Run pinned: taskset -c 1 build/tests/bench/track_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/time_context.h"
#include "scene/animation/kyr_morph_rada_controller.h"
#include "scene/core/host_context.h"
#include "scene/core/kyr_stream.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene_player/scene_parameter_container.h"
#include "tests/bench/allocation_counter.h"
#include "tests/support/track_scene.h"

namespace vistrada {
namespace {

constexpr int kVertices = 10000;
constexpr int kTargets = 4;
// Read from every target, written once into the geometry.
constexpr size_t kBytesPerBlend = size_t(kTargets + 1) * kVertices * sizeof(KyrVector3f);

// A host with the framework's time base (2048 ticks a second) and the
// player's parameter container, current while it lives.
struct Host {
    TimeContext time{120, 4, 1};
    SceneParameterContainer gizmos;
    Host() {
        HostContext context;
        context.kind = HostContext::kDraw;
        context.time_context = &time;
        context.gizmos = &gizmos;
        PushHostContext(context);
    }
    ~Host() { PopHostContext(); }

    void BindAndPublish(KyrObject& object) {
        KyrStream stream;
        stream.Insert(&object);
        stream.BindHostPass(CurrentHostContext());
        stream.PublishHostPass(CurrentHostContext());
    }
};

// Ticks that sweep the key range, a frame apart at 60 frames a second.
int32_t FrameTicks(int64_t frame) { return int32_t((frame * 2048 / 60) % (2048 * kTargets)); }

// The morphing mesh, bound to its host.
struct Morphing {
    Host host;
    KyrMorphRadaController* morph = nullptr;
    KyrRef<KyrTriMesh> mesh = testing::MakeMorphingMesh(kVertices, kTargets, &morph);
    Morphing() { host.BindAndPublish(*mesh); }
};

void BM_MorphBlend10000x4(benchmark::State& state) {
    Morphing m;
    int64_t frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.morph->Blend(FrameTicks(frame++), *m.mesh));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.SetBytesProcessed(int64_t(state.iterations() * kBytesPerBlend));
}
BENCHMARK(BM_MorphBlend10000x4)->Unit(benchmark::kMicrosecond);

// The floor: copying as many bytes as one blend moves.
void BM_MorphBlend10000x4_MemcpyFloor(benchmark::State& state) {
    std::vector<char> from(kBytesPerBlend, 1), to(kBytesPerBlend);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytesPerBlend);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.SetBytesProcessed(int64_t(state.iterations() * kBytesPerBlend));
}
BENCHMARK(BM_MorphBlend10000x4_MemcpyFloor)->Unit(benchmark::kMicrosecond);

// The whole frame of the track: the blend and the normals rebuilt.
void BM_MorphUpdate10000x4(benchmark::State& state) {
    Morphing m;
    int64_t frame = 0;
    for (auto _ : state) {
        m.morph->Update(float(FrameTicks(frame++)) / 2048.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_MorphUpdate10000x4)->Unit(benchmark::kMicrosecond);

// Every kind of track, updated with its scene; "allocations" per frame.
void BM_TrackedSceneFrame(benchmark::State& state) {
    Host host;
    KyrRef<KyrNode> root = testing::MakeTrackedScene();
    host.BindAndPublish(*root);
    int64_t frame = 0;
    root->UpdateGeometricState(0.0f, true);
    const long before = bench::AllocationCount();
    for (auto _ : state) root->UpdateGeometricState(float(FrameTicks(frame++)) / 2048.0f, true);
    state.counters["allocations"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrackedSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vistrada

BENCHMARK_MAIN();
