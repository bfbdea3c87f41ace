// KyrOpenGLCamera: a camera that sets OpenGL's viewport and projection from
// its own viewport and frustum, for an output of W x H pixels.
//
// The record is the camera's, then W and H as floats. The graphics library
// is only called while an OpenGL scene renderer holds a context: a scene
// can be loaded and inspected without one.
#pragma once

#include "scene/cameras/kyr_camera.h"

namespace vistrada {

class KyrOpenGLCamera : public KyrCamera {
public:
    KyrOpenGLCamera() = default;
    // Stores the output size and runs the frame and frustum updates.
    KyrOpenGLCamera(int32_t width, int32_t height);

    static const KyrTypeRecord& ClassType() { return kKyrOpenGLCameraType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrOpenGLCameraType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrCamera operations ----
    void OnResize(int32_t width, int32_t height) override;
    // The base's side planes, then the GL projection from the frustum.
    void OnFrustumChange() override;
    // The GL viewport: the normalised viewport over W x H pixels.
    void OnViewPortChange() override;

    float GetOutputWidth() const { return output_width_; }
    float GetOutputHeight() const { return output_height_; }

    static std::unique_ptr<KyrStringTree> BuildOpenGLCameraTree(const KyrObject& object);

private:
    float output_width_ = 0.0f;
    float output_height_ = 0.0f;
};

}  // namespace vistrada
