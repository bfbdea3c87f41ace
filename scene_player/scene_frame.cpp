/*
 * Draws one frame in separate stages: the scene tree is brought up to a given time, a camera
 * becomes frustum planes that can be checked before they are loaded, and the tree is drawn through
 * that camera. DrawSceneThroughCamera loads no projection or identity of its own, so
 * LoadProjection comes first.
 */
#include "scene_player/scene_frame.h"

#include <epoxy/gl.h>

#include <cmath>

#include "base/string_format.h"
#include "platform/debug_output.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/core/kyr_spatial.h"
#include "scene_player/kyr_opengl_renderer.h"

namespace vistrada {

void UpdateSceneForFrame(KyrSpatial& root, float time) {
    root.UpdateRenderStates();
    root.RunPreprocess(time);
    root.UpdateGeometricState(time, true);
    root.RunPostprocess(time);
}

KyrProjection CameraProjection(const KyrCamera& camera, int32_t width, int32_t height) {
    KyrProjection p;
    // A 90 degree field of view gives tan(45°) = 1; at 1920 x 1080 with the near plane at 1, the
    // sides are -1 and 1, bottom and top -0.5625 and 0.5625.
    const double half_angle = std::tan(double(camera.GetFOV()) * 3.14159265358979 / 360.0);
    const double aspect = (width > 0 && height > 0) ? double(height) / double(width) : 1.0;
    p.near = camera.GetClipNear();
    p.far = camera.GetClipFar();
    p.orthographic = camera.IsOrtographic();
    double extent = half_angle;
    if (p.orthographic) {
        const double distance = camera.GetTargetDistance();
        // A target distance of zero or less counts as 1, which keeps the planes from collapsing.
        extent *= distance > 0.0 ? distance : 1.0;
    } else {
        // glFrustum takes its side planes at the near distance.
        extent *= p.near;
    }
    p.left = -extent;
    p.right = extent;
    p.bottom = -extent * aspect;
    p.top = extent * aspect;
    return p;
}

std::string ProjectionProblem(const KyrProjection& p) {
    // This test comes first because a NaN makes the comparisons below false and would pass them.
    for (double plane : {p.left, p.right, p.bottom, p.top, p.near, p.far})
        if (!std::isfinite(plane)) return "a frustum plane is not a number";
    // Only glFrustum needs a positive near distance; glOrtho also takes planes behind the eye.
    if (!p.orthographic && p.near <= 0.0) return "the near plane is at or behind the eye";
    if (p.far <= p.near) return "the far plane is not beyond the near plane";
    if (p.right <= p.left || p.top <= p.bottom) return "the frustum has no width or no height";
    return {};
}

void LoadProjection(const KyrProjection& p) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (p.orthographic)
        glOrtho(p.left, p.right, p.bottom, p.top, p.near, p.far);
    else
        glFrustum(p.left, p.right, p.bottom, p.top, p.near, p.far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawSceneThroughCamera(KyrOpenGLRenderer& renderer, KyrSpatial& root, KyrCamera& camera, bool override_states) {
    glMatrixMode(GL_MODELVIEW);
    renderer.SetCamera(&camera);
    SetUpCameraView(camera);
    // Several cameras of one scene use disjoint slices of the depth buffer.
    float low = 0.0f, high = 1.0f;
    camera.GetDepthRange(low, high);
    if (std::isfinite(low) && std::isfinite(high)) glDepthRange(low, high);
    renderer.EnableVertexArrays();
    renderer.SetStateOverride(override_states);
    if (!override_states) renderer.ApplyDefaultStates();
    if (renderer.BeginScene()) {
        renderer.DrawScene(root);
        renderer.EndScene();
    }
    if (!override_states) renderer.DisablePrograms();
    renderer.SetCamera(nullptr);
    // Gives the full depth range back, so later drawing is not confined to this camera's slice.
    glDepthRange(0.0, 1.0);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        const char* name = camera.GetName();
        debug_output(string_printf("Scene drawn through camera '%s' with OpenGL error 0x%04X\n", name ? name : "?",
                                   unsigned(error)));
        // GL can hold several error flags, and each call clears one; leftovers would be blamed on
        // the next camera.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

}  // namespace vistrada
