// A scene with every procedural effect state, for the tools' tests, the
// scene fuzzer's seeds and the benchmarks.
#pragma once

#include "scene/nodes/kyr_node.h"

namespace vistrada::testing {

// A root node holding: a quad mesh "quad" (4 vertices at ±1 in z = 0) with
// spikes, a billboard, a billboard with trail (on its vertices), a curve
// field anchored on its vertices (4 curves of 3 keys, 8 samples), a curve
// morph, a texture displacement of 8 × 8 cells and a texture transformer;
// an empty mesh "balls" with metaballs (two sources on a 12³ grid); and an
// empty mesh "stream" with a stream of 2 threads of 10 flares.
KyrRef<KyrNode> MakeEffectScene();

}  // namespace vistrada::testing
