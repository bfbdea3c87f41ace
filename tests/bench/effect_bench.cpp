// What the procedural effects cost a frame at a demo's size, each beside its
// floor measured in the same run, with the allocations a frame makes after
// the first:
// - metaballs, 8 sources on a 32³ grid (the field and its surface), beside
//   sampling the field alone at every grid point;
// - a stream of 16 threads × 64 flares, beside writing as many vertices with
//   memcpy;
// - spikes on a 5,000-vertex mesh, beside writing as many vertices with
//   memcpy.
// The effects draw into an interface that only counts, so the measure is
// their generation, not the graphics library's. Sources, times and meshes
// change from frame to frame over cycles longer than a predictor learns.
//
//   taskset -c 1 build/tests/bench/effect_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "scene/effects/billboards/kyr_effect_stream.h"
#include "scene/effects/kyr_effect_draw_counter.h"
#include "scene/effects/surfaces/kyr_effect_metaballs.h"
#include "scene/effects/surfaces/kyr_effect_spikes.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_node.h"
#include "tests/bench/allocation_counter.h"
#include "tests/bench/effect_floors.h"

namespace vistrada {
namespace {

constexpr int kResolution = 32;
constexpr int kBalls = 8;
constexpr int kFrames = 97;  // configurations cycled through (prime)

// Frame f's source positions: eight balls circling at their own rates.
KyrVector3f BallCentre(int ball, int frame) {
    const float t = float(frame) * 0.37f + float(ball) * 0.9f;
    return {25.0f * std::sin(t * (1.0f + 0.1f * float(ball))), 20.0f * std::cos(t * 0.7f),
            15.0f * std::sin(t * 1.3f + float(ball))};
}

void AllocationCounter(benchmark::State& state, long before) {
    state.counters["allocs/frame"] =
        benchmark::Counter(double(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_MetaballsFrame8Balls32(benchmark::State& state) {
    KyrScopedDrawCounter counter;
    KyrRef<KyrNode> holder = new KyrNode();
    auto* balls = new KyrEffectMetaballs();
    balls->max_resolution = balls->resolution = {kResolution, kResolution, kResolution};
    for (int b = 0; b < kBalls; ++b) balls->balls[b] = {1, 12.0f, {0, 0}, BallCentre(b, 0)};
    holder->AttachEffect(balls);
    balls->UpdateEffect(0.0f);
    balls->DrawEffect();  // the first frame sizes the buffers
    int frame = 0;
    const long before = bench::AllocationCount();
    for (auto _ : state) {
        frame = (frame + 1) % kFrames;
        for (int b = 0; b < kBalls; ++b) balls->balls[b].center = BallCentre(b, frame);
        balls->UpdateEffect(float(frame));
        balls->DrawEffect();
    }
    AllocationCounter(state, before);
    state.counters["triangles"] = double(counter.Counter().Counted().triangles) / double(state.iterations() + 1);
}
BENCHMARK(BM_MetaballsFrame8Balls32)->Unit(benchmark::kMicrosecond);

void BM_FloorFieldSampling8Balls32(benchmark::State& state) {
    const size_t side = kResolution + 1;
    const size_t points = side * side * side;
    std::vector<float> x(points), y(points), z(points), value(points), gx(points), gy(points), gz(points);
    for (size_t i = 0; i < side; ++i)
        for (size_t j = 0; j < side; ++j)
            for (size_t k = 0; k < side; ++k) {
                const size_t p = (i * side + j) * side + k;
                x[p] = 100.0f * float(i) / kResolution - 50.0f;
                y[p] = 100.0f * float(j) / kResolution - 50.0f;
                z[p] = 100.0f * float(k) / kResolution - 50.0f;
            }
    float s[kBalls], cx[kBalls], cy[kBalls], cz[kBalls];
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % kFrames;
        for (int b = 0; b < kBalls; ++b) {
            const KyrVector3f c = BallCentre(b, frame);
            s[b] = 144.0f;
            cx[b] = c.x;
            cy[b] = c.y;
            cz[b] = c.z;
        }
        bench::SampleField(points, x.data(), y.data(), z.data(), kBalls, s, cx, cy, cz, value.data(), gx.data(),
                           gy.data(), gz.data());
        benchmark::DoNotOptimize(value.data());
    }
}
BENCHMARK(BM_FloorFieldSampling8Balls32)->Unit(benchmark::kMicrosecond);

constexpr int kThreads = 16;
constexpr int kFlares = 64;
constexpr size_t kFlareBytes = size_t(kThreads) * kFlares * 4 * KyrEffectStream::kFloatsPerVertex * sizeof(float);

void BM_StreamFrame16x64(benchmark::State& state) {
    KyrScopedDrawCounter counter;
    KyrRef<KyrNode> holder = new KyrNode();
    auto* stream = new KyrEffectStream();
    stream->threads = kThreads;
    stream->flares = kFlares;
    holder->AttachEffect(stream);
    stream->UpdateEffect(0.0f);
    stream->DrawEffect();
    int frame = 0;
    const long before = bench::AllocationCount();
    for (auto _ : state) {
        frame = (frame + 1) % kFrames;
        stream->UpdateEffect(float(frame) * 0.033f);
        stream->DrawEffect();
    }
    AllocationCounter(state, before);
}
BENCHMARK(BM_StreamFrame16x64)->Unit(benchmark::kMicrosecond);

void BM_FloorMemcpyStreamVertices(benchmark::State& state) {
    std::vector<unsigned char> from(kFlareBytes, 1), to(kFlareBytes);
    for (auto _ : state) {
        bench::CopyVertices(to.data(), from.data(), kFlareBytes);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_FloorMemcpyStreamVertices)->Unit(benchmark::kMicrosecond);

constexpr int kMeshVertices = 5000;
constexpr size_t kSpikeBytes =
    size_t(kMeshVertices) * KyrEffectSpikes::kVerticesPerSpike * KyrEffectSpikes::kFloatsPerVertex * sizeof(float);

// 5,000 distinct vertices on a sphere, normals outwards.
KyrTriMesh* SphereOfPoints() {
    std::vector<KyrVector3f> positions, normals;
    for (int i = 0; i < kMeshVertices; ++i) {
        const float z = 1.0f - 2.0f * (float(i) + 0.5f) / kMeshVertices;
        const float r = std::sqrt(1.0f - z * z);
        const float a = float(i) * 2.39996323f;
        normals.push_back({r * std::cos(a), r * std::sin(a), z});
        positions.push_back(normals.back() * 50.0f);
    }
    auto* mesh = new KyrTriMesh();
    mesh->SetData(kMeshVertices, new KyrSmartVector3fDataContainer(std::move(positions)),
                  new KyrSmartVector3fDataContainer(std::move(normals)), nullptr);
    return mesh;
}

void BM_SpikesFrame5000(benchmark::State& state) {
    KyrScopedDrawCounter counter;
    KyrRef<KyrTriMesh> mesh = SphereOfPoints();
    auto* spikes = new KyrEffectSpikes();
    mesh->AttachEffect(spikes);
    spikes->DrawEffect();  // builds the spikes once
    int frame = 0;
    const long before = bench::AllocationCount();
    for (auto _ : state) {
        frame = (frame + 1) % kFrames;
        spikes->angle = float(frame) * 3.7f;  // turns every spike, as a demo animates it
        spikes->DrawEffect();
    }
    AllocationCounter(state, before);
}
BENCHMARK(BM_SpikesFrame5000)->Unit(benchmark::kMicrosecond);

void BM_FloorMemcpySpikeVertices(benchmark::State& state) {
    std::vector<unsigned char> from(kSpikeBytes, 1), to(kSpikeBytes);
    for (auto _ : state) {
        bench::CopyVertices(to.data(), from.data(), kSpikeBytes);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_FloorMemcpySpikeVertices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vistrada

BENCHMARK_MAIN();
