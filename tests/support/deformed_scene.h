// A scene that uses every deforming class: a strip skinned by two bones, an
// IK chain reaching for a target, particles moved by a particle controller,
// points moved by a point controller, and a polyline, all drawn through a
// camera node "eye" at (0, 0, 10).
#pragma once

#include "scene/nodes/kyr_node.h"

namespace vistrada::testing {

KyrRef<KyrNode> MakeDeformedScene();

}  // namespace vistrada::testing
