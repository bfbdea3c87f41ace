/*
 * Builds camera nodes, either from an Assimp camera or, given only the corners of a bounding box,
 * one that frames that box. Both paths work out a field of view, an aspect and clip planes, hand
 * them to one helper that creates the camera and its node, and then place the node. A converted
 * camera is placed through the node's offset, the default one through its local transform.
 */
#include "tools/model_import/camera_converter.h"

#include <assimp/camera.h>

#include <algorithm>
#include <cmath>

#include "scene/nodes/kyr_camera_node.h"
#include "scene_player/kyr_opengl_camera.h"
#include "tools/model_import/axis_conversion.h"

namespace vistrada::tools {

namespace {

constexpr float kDegreesPerRadian = 57.29577951f;
constexpr float kDefaultFov = 45.0f;

KyrVector3f ToKyr(const aiVector3D& v) { return {v.x, v.y, v.z}; }

float Positive(float value, float fallback) { return std::isfinite(value) && value > 0.0f ? value : fallback; }

KyrRef<KyrCameraNode> CameraNode(float fov, float aspect, float near, float far) {
    auto* camera = new KyrOpenGLCamera(int32_t(std::lround(float(CameraConverter::kOutputHeight) * aspect)), CameraConverter::kOutputHeight);
    camera->SetFrustum(fov, aspect, near, far);
    camera->SetFOV(fov);
    return new KyrCameraNode(camera);
}

}  // namespace

KyrRef<KyrCameraNode> CameraConverter::MakeNode(const aiCamera& camera, float world_scale) {
    const float aspect = Positive(camera.mAspect, 4.0f / 3.0f);
    const float scale = Positive(world_scale, 1.0f);
    const float near = Positive(camera.mClipPlaneNear, 0.1f) * scale;
    // The far plane is kept at twice the near one or more, so the depth range is never empty: at
    // scale 1, near 600 with no usable far gives 1000, raised to 1200.
    const float far = std::max(Positive(camera.mClipPlaneFar, 1000.0f) * scale, near * 2.0f);
    // Assimp's readers give the whole horizontal angle, which is what the
    // player spans across the width.
    const bool orthographic = camera.mOrthographicWidth > 0.0f && std::isfinite(camera.mOrthographicWidth);
    const float fov = orthographic ? 90.0f
                                   : std::clamp(Positive(camera.mHorizontalFOV, 0.0f) * kDegreesPerRadian, 1.0f, 170.0f);
    KyrRef<KyrCameraNode> node = CameraNode(fov == 0.0f ? kDefaultFov : fov, aspect, near, far);
    if (orthographic) {
        // An orthographic camera spans tan(fov / 2) times its target distance.
        node->GetCamera()->SetOrtographic(true);
        // At 90 degrees tan(fov / 2) is 1, so the target distance alone carries the width, here
        // brought to scene units.
        node->GetCamera()->SetTargetDistance(camera.mOrthographicWidth * scale);
    }
    node->Offset().translate = ToKyr(camera.mPosition);
    node->Offset().rotate = LookRotation(ToKyr(camera.mLookAt), ToKyr(camera.mUp));
    return node;
}

KyrRef<KyrCameraNode> CameraConverter::MakeDefaultNode(const KyrVector3f& box_min, const KyrVector3f& box_max) {
    const KyrVector3f centre = (box_min + box_max) * 0.5f;
    // Half the diagonal is the radius of the sphere around the box; the floor keeps a box of one
    // point from putting the camera at distance 0.
    const float radius = std::max((box_max - box_min).Length() * 0.5f, 1e-3f);
    const float aspect = 4.0f / 3.0f;
    // The narrower angle (the height) must hold the bound.
    const float half_height = std::atan(std::tan(kDefaultFov / kDegreesPerRadian * 0.5f) / aspect);
    // The edge of the view touches a sphere at radius / sin, where tan would cut it off. For
    // radius 1 the half angle is about 17.3 degrees and the distance 3.54 with the 5% margin, so
    // the clip planes fall at 2.04 and 5.04.
    const float distance = radius / std::sin(half_height) * 1.05f;
    KyrRef<KyrCameraNode> node =
        CameraNode(kDefaultFov, aspect, std::max(distance - radius * 1.5f, distance * 0.01f), distance + radius * 1.5f);
    node->SetName("Default Camera");
    node->Local().translate = centre + KyrVector3f{0.0f, 0.0f, distance};
    node->Local().rotate = {1, 0, 0, 0};
    return node;
}

}  // namespace vistrada::tools
