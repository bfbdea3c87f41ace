// One frame of a scene, in the order the scene player draws it: the update
// of the tree at a scene time, the camera's projection for an output size,
// and the drawing through the camera with the depth partition.
#pragma once

#include <cstdint>
#include <string>

namespace vistrada {

class KyrCamera;
class KyrOpenGLRenderer;
class KyrSpatial;

// Render states propagated from the root with a fresh stack, the root's
// preprocess controllers, world data and bounds of the whole tree, then the
// root's postprocess controllers.
void UpdateSceneForFrame(KyrSpatial& root, float time);

// The six planes of a projection: left, right, bottom, top, near, far.
struct KyrProjection {
    double left = -1, right = 1, bottom = -1, top = 1, near = 1, far = 2;
    bool orthographic = false;
};

// The camera's projection over a whole output of width x height pixels: its
// field of view (degrees) across the width, square pixels, its clip
// distances; orthographic cameras span tan(fov / 2) x their target distance.
KyrProjection CameraProjection(const KyrCamera& camera, int32_t width, int32_t height);
// What makes the projection unusable ("near plane at or behind the eye",
// ...), or empty when it can be drawn with.
std::string ProjectionProblem(const KyrProjection& projection);
// Loads the projection into GL's projection matrix; the modelview matrix is
// left current and reset.
void LoadProjection(const KyrProjection& projection);

// The camera's view set-up on the modelview matrix, the depth partition, the
// default states (unless overridden), the draw traversal, and the camera
// released again. Graphics errors of the frame are reported on the debug
// channel.
void DrawSceneThroughCamera(KyrOpenGLRenderer& renderer, KyrSpatial& root, KyrCamera& camera, bool override_states);

}  // namespace vistrada
