// CameraConverter: an Assimp camera as a camera node holding a
// KyrOpenGLCamera: its field of view across the width, its clip planes
// and aspect, looking where Assimp's camera looks (its position, look-at
// and up become the node's offset, so the node's children are not moved).
// Also the default camera of a model that has none, so that the scene shows
// something in a document.
#pragma once

#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"

struct aiCamera;

namespace vistrada {
class KyrCameraNode;
}

namespace vistrada::tools {

class CameraConverter {
public:
    // The output size the cameras are made for (the player refits them).
    static constexpr int32_t kOutputHeight = 480;

    // `world_scale`: scene units per unit of the camera's node, so that the
    // clip planes stay where they were.
    static KyrRef<KyrCameraNode> MakeNode(const aiCamera& camera, float world_scale);
    // Looks down -z at the box (in the model's y-up frame, before the root's
    // mirror and scale), from far enough back to see all of it.
    static KyrRef<KyrCameraNode> MakeDefaultNode(const KyrVector3f& box_min, const KyrVector3f& box_max);
};

}  // namespace vistrada::tools
