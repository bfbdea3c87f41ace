// Evaluations per second of a 3-channel smooth controller (Kochanek-Bartels
// keys), as a frame evaluates it: one lookup and one cubic per call.
#include <benchmark/benchmark.h>

#include <cmath>

#include "player/controller.h"
#include "player/key.h"
#include "player/value_key.h"

namespace {

void BM_EvaluateSmoothVector3(benchmark::State& state) {
    const int key_count = int(state.range(0));
    vistrada::Controller controller(nullptr, vistrada::kControllerVector3);
    controller.set_after_mode(2);
    for (int i = 0; i < key_count; ++i) {
        auto* key = static_cast<vistrada::ValueKey*>(controller.add_key(i * 512));
        for (int c = 0; c < 3; ++c) key->values[c] = std::sin(float(i * 3 + c));
        key->set_flags(vistrada::key_flags::kSmooth);
    }
    controller.update_tangents();
    const int32_t span = (key_count - 1) * 512;
    float xyz[3];
    int32_t tick = 0;
    for (auto _ : state) {
        controller.get_vector3(xyz, tick);
        benchmark::DoNotOptimize(xyz);
        tick = (tick + 7919) % (span + 1000);  // a stride that visits every segment
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateSmoothVector3)->Arg(8)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
