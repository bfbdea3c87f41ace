/*
 * Turns node transforms into a camera frame and reports each change through virtual hooks that do
 * nothing here. The node that places the camera and the node that aims it share its location,
 * target and axes, so for a TARGET camera each of them works out the direction again from both
 * points.
 */
#include "scene/kyr_camera.h"

namespace vistrada {

void KyrCamera::UpdateTime(float time) {
    UpdateControllers(time, -1);
    OnFrustumChange();
    OnViewPortChange();
    OnFrameChange();
}

void KyrCamera::OnResize(int32_t, int32_t) {}
void KyrCamera::OnFrustumChange() {}
void KyrCamera::OnViewPortChange() {}
void KyrCamera::OnFrameChange() {}

void KyrCamera::SetFrame(const KyrVector3f& location, const KyrVector3f& left, const KyrVector3f& up,
                         const KyrVector3f& direction) {
    location_ = location;
    left_ = left;
    up_ = up;
    direction_ = direction;
    OnFrameChange();
}

void KyrCamera::SetFrameFromMatrix(const KyrMatrix4& m) {
    location_ = m.Translation();
    if (type_ == TARGET) {
        // Left and up keep the values SetTargetFromMatrix gave them.
        direction_ = target_location_ - location_;
    } else {
        left_ = m.Column(0);
        up_ = m.Column(1);
        direction_ = -m.Column(2);
    }
    OnFrameChange();
}

void KyrCamera::SetTargetFromMatrix(const KyrMatrix4& m) {
    target_location_ = m.Translation();
    up_ = inherit_target_up_ ? m.Column(2) : KyrVector3f{0.0f, 0.0f, 1.0f};
    left_ = {-1.0f, 0.0f, 0.0f};
    if (type_ == TARGET) {
        direction_ = target_location_ - location_;
        // Location (0, 0, 5) and target (0, 0, 0) give direction (0, 0, -5) and distance 5.
        target_distance_ = direction_.Length();
        OnFrameChange();
    }
}

}  // namespace vistrada
