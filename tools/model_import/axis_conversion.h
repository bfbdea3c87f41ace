// AxisConversion: the transform that puts a model, as Assimp reads it
// (right-handed, y up unless the file says otherwise, in the file's unit),
// into the scene so that the scene player shows it as the modelling tool did.
//
// The player's camera view set-up takes b × u (b = −direction) as the
// screen's right axis, which a plain look-at calls the left: a scene's world
// x appears mirrored. Mirroring the whole model in x (the model's cameras
// and lights with it) cancels that: every camera's view of the mirrored
// world, mirrored once more by the set-up, is the tool's view of the model,
// front faces and all. The mirror, the turn to y up and the unit sit on one
// root node, so every node of the model keeps its own local transform.
#pragma once

#include "scene/core/kyr_math.h"

struct aiScene;

namespace vistrada::tools {

struct ImportSummary;

struct AxisConversion {
    // Metres per model unit, times the user's scale.
    float scale = 1.0f;
    // The model's axes turned to y up (a rotation), before mirroring.
    KyrMatrix3 to_y_up;

    // From the file's own settings (FBX: its up, front and side axes and its
    // unit in centimetres; other formats: Assimp converts Collada itself,
    // glTF is y up in metres, OBJ has no unit and is taken as is).
    static AxisConversion ForModel(const aiScene& scene, float user_scale, ImportSummary& summary);

    // The root node's layer: mirror in x, the turn to y up and the scale.
    KyrTransformLayer RootLayer() const;
};

// The rotation that turns a node's -z towards `direction` and its y towards
// `up` (made square to the direction): how cameras and lights of the scene
// look, from the way Assimp gives them. Identity when the two are parallel.
KyrQuaternion LookRotation(const KyrVector3f& direction, const KyrVector3f& up);

}  // namespace vistrada::tools
