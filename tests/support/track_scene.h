// A scene animated by a track of every kind, for the fuzzer's seeds and the
// benchmarks: float, integer, vector, colour, quaternion, Euler, IVector3
// and morph tracks on nodes, lights, states and a mesh, every key kind
// somewhere, each track host-linked.
#pragma once

#include "scene/core/kyr_object.h"
#include "scene/nodes/kyr_node.h"

namespace vistrada {
class KyrMorphRadaController;
class KyrTriMesh;
}  // namespace vistrada

namespace vistrada::testing {

// The lit scene with tracks on its sun, its alpha state, its "lit cube",
// and a morphing cube "morph" under the root.
KyrRef<KyrNode> MakeTrackedScene();

// A mesh of `vertices` vertices (a strip of triangles) whose host-linked
// morph track blends `targets` targets with weight keys one second apart;
// `track` receives the track.
KyrTriMesh* MakeMorphingMesh(int vertices, int targets, KyrMorphRadaController** track = nullptr);

}  // namespace vistrada::testing
