/*
 * Feeds a camera's viewport and frustum to OpenGL and keeps the output size in pixels beside the
 * base camera's data. Viewport and frustum changes run the base update first, then set GL state
 * only when a renderer holds a context; a resize stores the new size and goes through the viewport
 * update.
 */
#include "scene_player/kyr_opengl_camera.h"

#include <epoxy/gl.h>

#include <cmath>

#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene_player/kyr_opengl_renderer.h"

namespace vistrada {

KyrOpenGLCamera::KyrOpenGLCamera(int32_t width, int32_t height)
    : output_width_(float(width)), output_height_(float(height)) {
    OnFrameChange();
    OnFrustumChange();
}

// The base part comes first, then width and height, in the order Save writes them; changing one
// side alone would misread what follows.
void KyrOpenGLCamera::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrCamera::Load(stream, link);
    output_width_ = stream.ReadFloat();
    output_height_ = stream.ReadFloat();
}

void KyrOpenGLCamera::Save(KyrStream& stream) {
    KyrCamera::Save(stream);
    stream.WriteFloat(output_width_);
    stream.WriteFloat(output_height_);
}

std::unique_ptr<KyrStringTree> KyrOpenGLCamera::BuildOpenGLCameraTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrOpenGLCamera&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrOpenGLCameraType, object));
    tree->Append(TreeLineFloat("width =", self.output_width_));
    tree->Append(TreeLineFloat("height =", self.output_height_));
    tree->AppendChild(KyrCamera::BuildCameraTree(object));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrOpenGLCamera::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildOpenGLCameraTree, kKyrOpenGLCameraType);
}

int32_t KyrOpenGLCamera::MemoryUsed() const {
    return KyrCamera::MemoryUsed() + static_cast<int32_t>(sizeof(KyrOpenGLCamera) - sizeof(KyrCamera));
}

// The 8 bytes are the two 4-byte floats that Save adds.
int32_t KyrOpenGLCamera::DiskUsed() const { return KyrCamera::DiskUsed() + 8; }

void KyrOpenGLCamera::OnResize(int32_t width, int32_t height) {
    output_width_ = float(width);
    output_height_ = float(height);
    OnViewPortChange();
}

void KyrOpenGLCamera::OnViewPortChange() {
    KyrCamera::OnViewPortChange();
    if (!KyrOpenGLRenderer::HasCurrentContext()) return;
    const float left = GetViewportLeft(), right = GetViewportRight();
    const float top = GetViewportTop(), bottom = GetViewportBottom();
    // GL's origin is the lower left, so bottom gives y. With 800 pixels, left 0.25 and right 0.75,
    // x is 200 and the width 400.
    glViewport(GLint(std::trunc(output_width_ * left)), GLint(std::trunc(output_height_ * bottom)),
               GLsizei(std::trunc(output_width_ * (right - left))), GLsizei(std::trunc(output_height_ * (top - bottom))));
}

void KyrOpenGLCamera::OnFrustumChange() {
    KyrCamera::OnFrustumChange();
    if (!KyrOpenGLRenderer::HasCurrentContext()) return;
    // The mode is left on the projection stack, so code that then touches the modelview must
    // select it first.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(GetFrustumLeft(), GetFrustumRight(), GetFrustumBottom(), GetFrustumTop(), GetFrustumNear(),
              GetFrustumFar());
}

// ---- Registration ----

// Every program with the scene player loads scenes holding OpenGL cameras.
KYR_STREAMED_CLASS(KyrOpenGLCamera);

}  // namespace vistrada
