// Copies per second of the extended image effect's blur group: every sweep
// enabled, 3 steps each (729 copies), random distributions included. The
// copy list is built as a frame builds it, without drawing.
#include <benchmark/benchmark.h>

#include "effects/blur_gizmo.h"
#include "effects/extended_image_effect.h"
#include "player/int_parameter.h"

namespace {

void BM_BuildBlurCopies(benchmark::State& state) {
    vistrada::ExtendedImageEffectC effect;
    vistrada::Gizmo& blur = *effect.get_gizmo(4);
    auto set = [&](uint32_t id, int32_t value) {
        static_cast<vistrada::IntParameter*>(blur.find_parameter(id))->set_value(0, value);
    };
    set(0, 1);
    for (uint32_t sweep : {1u, 7u, 14u, 21u, 28u, 35u}) {
        set(sweep, 1);
        set(sweep + 1, int32_t(state.range(0)));
    }
    set(4, vistrada::kStepRandom);  // time offsets at random
    set(18, vistrada::kStepRandom);  // move x at random
    int32_t tick = 0;
    for (auto _ : state) {
        effect.do_frame(tick, nullptr, nullptr);  // no device: builds the copies only
        benchmark::DoNotOptimize(effect.copies().data());
        tick += 37;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(effect.copies().size()));
    state.counters["copies"] = double(effect.copies().size());
}
BENCHMARK(BM_BuildBlurCopies)->Arg(2)->Arg(3)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
