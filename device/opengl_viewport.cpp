/*
 * Carries the results of ViewportMath into GL. Each projection setter has math_ work out the
 * bounds, loads them, then clips the scissor to the same box and applies it. activate repeats only
 * the loading, from the values last stored, so it can restore this viewport after other code has
 * changed the GL matrices or scissor.
 */
#include "device/opengl_viewport.h"

#include <epoxy/gl.h>

namespace vistrada {

void OpenGLViewportC::load_projection() {
    const double* b = math_.bounds;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    switch (math_.projection_kind) {
    case kProjectionPerspective: glFrustum(b[0], b[1], b[2], b[3], b[4], b[5]); break;
    // The pixel projection takes the window size at load time and ignores the first four bounds,
    // so a resize shows at the next activate.
    case kProjectionPixel: glOrtho(0, math_.width, 0, math_.height, b[4], b[5]); break;
    default: glOrtho(b[0], b[1], b[2], b[3], b[4], b[5]); break;
    }
    // Callers are left in modelview mode with an identity matrix, so object transforms must be
    // loaded after the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OpenGLViewportC::apply_scissor() {
    glScissor(math_.scissor[0], math_.scissor[1], math_.scissor[2], math_.scissor[3]);
    glEnable(GL_SCISSOR_TEST);
}

void OpenGLViewportC::set_perspective(const Box2& box, float fov_degrees, float aspect, float near_plane,
                                      float far_plane) {
    math_.perspective(box, fov_degrees, aspect, near_plane, far_plane);
    load_projection();
    math_.clip_scissor(box);
    apply_scissor();
}

void OpenGLViewportC::set_ortho(const Box2& box, float left, float right, float top, float bottom, float near_plane,
                                float far_plane) {
    math_.ortho(box, left, right, top, bottom, near_plane, far_plane);
    load_projection();
    math_.clip_scissor(box);
    apply_scissor();
}

void OpenGLViewportC::set_ortho_pixel(const Box2& box, float near_plane, float far_plane) {
    math_.ortho_pixel(near_plane, far_plane);
    load_projection();
    math_.clip_scissor(box);
    apply_scissor();
}

void OpenGLViewportC::activate() {
    load_projection();
    apply_scissor();
}

}  // namespace vistrada
