// KyrCamera: a view frame (location and three axes) with the plane state
// that the draw traversal saves and restores around every subtree. The camera
// nodes of the tree set its frame and target.
#pragma once

#include "scene/kyr_math.h"
#include "scene/kyr_object.h"

namespace vistrada {

class KyrCamera : public KyrObject {
public:
    enum Type : int32_t { FREE = 0, TARGET = 1 };

    KyrCamera() = default;

    static const KyrTypeRecord& ClassType() { return kKyrCameraType; }
    const KyrTypeRecord& GetType() const override { return kKyrCameraType; }

    // ---- Operations added by KyrCamera, in slot order ----
    // Update (time) of every attached controller, then the three change
    // notifications.
    virtual void UpdateTime(float time);
    virtual void OnResize(int32_t width, int32_t height);
    virtual void OnFrustumChange();
    virtual void OnViewPortChange();
    virtual void OnFrameChange();

    // ---- Frame ----
    void SetFrame(const KyrVector3f& location, const KyrVector3f& left, const KyrVector3f& up,
                  const KyrVector3f& direction);
    // Location from the matrix's translation; for a TARGET camera the
    // direction points at the target (not normalised), otherwise left, up and
    // direction are column 0, column 1 and -column 2.
    void SetFrameFromMatrix(const KyrMatrix4& m);
    // Target location from the matrix's translation; up is its column 2 when
    // the camera inherits the target's up vector, else (0, 0, 1); left is
    // (-1, 0, 0); a TARGET camera then aims at the target.
    void SetTargetFromMatrix(const KyrMatrix4& m);

    const KyrVector3f& GetLocation() const { return location_; }
    const KyrVector3f& GetLeft() const { return left_; }
    const KyrVector3f& GetUp() const { return up_; }
    const KyrVector3f& GetDirection() const { return direction_; }
    const KyrVector3f& GetTargetLocation() const { return target_location_; }
    float GetTargetDistance() const { return target_distance_; }
    int32_t GetCameraType() const { return type_; }
    void SetCameraType(int32_t type) { type_ = type; }
    bool GetInheritTargetUp() const { return inherit_target_up_; }
    void SetInheritTargetUp(bool inherit) { inherit_target_up_ = inherit; }

    // One bit per culling plane still to be tested.
    uint32_t GetPlaneState() const { return plane_state_; }
    void SetPlaneState(uint32_t state) { plane_state_ = state; }

private:
    KyrVector3f location_;
    KyrVector3f left_{1.0f, 0.0f, 0.0f};
    KyrVector3f up_{0.0f, 1.0f, 0.0f};
    KyrVector3f direction_{0.0f, 0.0f, 1.0f};
    bool inherit_target_up_ = false;
    uint32_t plane_state_ = 0xFFFFFFFFu;
    int32_t type_ = FREE;
    KyrVector3f target_location_;
    float target_distance_ = 10.0f;
};

}  // namespace vistrada
