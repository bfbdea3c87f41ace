// KyrCamera: a view frame (location and the left, up and direction axes), a
// view frustum, a normalised viewport and the world-space culling planes
// derived from them, plus what the scene player needs to build its
// projection: the field of view in degrees as authored, the target distance,
// the orthographic flag and the clip distances.
//
// The camera nodes of the tree set its frame and its target. Frustum changes
// recompute the side-plane coefficients, frame changes the six frustum
// planes (left, right, bottom, top, far, near); up to 26 more planes can be
// pushed. A plane's inner side is where normal · p − constant is positive.
//
// The frustum's near and far distances double as the scene's depth
// partition: the player maps the clip range into that slice of the depth
// buffer, so several cameras of one scene can use disjoint slices.
//
// Sections: construction and stream | change notifications | frustum,
// viewport and frame | culling | fields
#pragma once

#include "scene/core/kyr_field.h"
#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrCamera);
KYR_DECLARE_TYPE(KyrOpenGLCamera);  // the class is the scene player's

class KyrCamera : public KyrObject {
public:
    enum Type : int32_t { FREE = 0, TARGET = 1 };
    static constexpr int32_t kFrustumPlanes = 6;
    static constexpr int32_t kMaxPlanes = KyrPlaneList::kCapacity;

    KyrCamera();

    static const KyrTypeRecord& ClassType() { return kKyrCameraType; }
    // The record's fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrCameraType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- Operations added by KyrCamera, in slot order ----
    // Update (time) of every attached controller, then the three change
    // notifications.
    virtual void UpdateTime(float time);
    virtual void OnResize(int32_t width, int32_t height);
    // Recomputes the side-plane coefficients.
    virtual void OnFrustumChange();
    virtual void OnViewPortChange();
    // Recomputes the six frustum planes.
    virtual void OnFrameChange();

    // ---- Frustum and viewport ----
    // The frustum's distances and extents on the near plane; the clip
    // distances follow near and far.
    void SetFrustum(float near, float far, float left, float right, float top, float bottom);
    // A symmetric frustum of the vertical field of view (degrees) and aspect.
    void SetFrustum(float fov_degrees, float aspect, float near, float far);
    void SetFrustumNear(float near);
    void SetFrustumFar(float far);
    void SetViewport(float left, float right, float top, float bottom);

    // ---- Frame ----
    void SetLocation(const KyrVector3f& location);
    void SetAxes(const KyrVector3f& left, const KyrVector3f& up, const KyrVector3f& direction);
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

    // ---- Culling ----
    // One bit per culling plane still to be tested.
    uint32_t GetPlaneState() const { return plane_state_; }
    void SetPlaneState(uint32_t state) { plane_state_ = state; }
    // Adds a world plane while fewer than 32 are in use.
    bool PushPlane(const KyrPlane& plane);
    // Removes the last pushed plane; the six frustum planes stay.
    void PopPlane();
    // Whether a plane still to be tested has the sphere wholly outside;
    // planes that have it wholly inside are cleared from the plane state.
    bool Culled(const KyrSphere& sphere);

    // ---- Fields ----
    float GetFrustumNear() const { return frustum_near_; }
    float GetFrustumFar() const { return frustum_far_; }
    float GetFrustumLeft() const { return frustum_left_; }
    float GetFrustumRight() const { return frustum_right_; }
    float GetFrustumTop() const { return frustum_top_; }
    float GetFrustumBottom() const { return frustum_bottom_; }
    float GetViewportLeft() const { return viewport_left_; }
    float GetViewportRight() const { return viewport_right_; }
    float GetViewportTop() const { return viewport_top_; }
    float GetViewportBottom() const { return viewport_bottom_; }
    const KyrVector3f& GetLocation() const { return location_; }
    const KyrVector3f& GetLeft() const { return left_; }
    const KyrVector3f& GetUp() const { return up_; }
    const KyrVector3f& GetDirection() const { return direction_; }
    // Pairs (a, d) for the left, right, bottom and top planes.
    const float* GetSidePlaneCoefficients() const { return side_planes_; }
    int32_t GetPlaneQuantity() const { return planes_.quantity; }
    // Plane i, none outside the planes in use.
    const KyrPlane* GetPlane(int32_t i) const;
    const KyrVector3f& GetTargetLocation() const { return target_location_; }
    float GetTargetDistance() const { return target_distance_; }
    void SetTargetDistance(float distance) { target_distance_ = distance; }
    int32_t GetCameraType() const { return type_; }
    void SetCameraType(int32_t type) { type_ = type; }
    uint8_t GetViewAxis() const { return view_axis_; }
    void SetViewAxis(uint8_t axis) { view_axis_ = axis; }
    bool GetViewFlip() const { return view_flip_; }
    void SetViewFlip(bool flip) { view_flip_ = flip; }
    bool GetInheritTargetUp() const { return inherit_target_up_; }
    void SetInheritTargetUp(bool inherit) { inherit_target_up_ = inherit; }
    float GetFOV() const { return fov_; }
    void SetFOV(float fov_degrees) { fov_ = fov_degrees; }
    bool IsOrtographic() const { return ortographics_; }
    void SetOrtographic(bool orthographic) { ortographics_ = orthographic; }
    float GetRoll() const { return roll_; }
    void SetRoll(float degrees) { roll_ = degrees; }
    float GetClipNear() const { return clip_near_; }
    float GetClipFar() const { return clip_far_; }
    void SetClip(float near, float far) {
        clip_near_ = near;
        clip_far_ = far;
    }
    // The slice of the depth buffer for the clip range: (clip − frustum near)
    // / (frustum far − frustum near), the span taken as 1 when it is 0.
    void GetDepthRange(float& low, float& high) const;

    static std::unique_ptr<KyrStringTree> BuildCameraTree(const KyrObject& object);

private:
    void ComputeSidePlanes();
    void ComputeFrustumPlanes();

    float frustum_left_ = -0.5f;
    float frustum_right_ = 0.5f;
    float frustum_top_ = 0.5f;
    float frustum_bottom_ = -0.5f;
    float viewport_left_ = 0.0f;
    float viewport_right_ = 1.0f;
    float viewport_top_ = 1.0f;
    float viewport_bottom_ = 0.0f;
    KyrVector3f location_;
    KyrVector3f left_{1.0f, 0.0f, 0.0f};
    KyrVector3f up_{0.0f, 1.0f, 0.0f};
    KyrVector3f direction_{0.0f, 0.0f, 1.0f};
    float side_planes_[8] = {};
    uint8_t view_axis_ = 2;
    bool view_flip_ = false;
    bool inherit_target_up_ = false;
    uint32_t plane_state_ = 0xFFFFFFFFu;
    KyrPlaneList planes_;
    int32_t type_ = FREE;
    KyrVector3f target_location_;
    float frustum_near_ = 1.0f;
    float frustum_far_ = 2.0f;
    float fov_ = 3.1415927f;
    float target_distance_ = 10.0f;
    bool ortographics_ = false;
    float roll_ = 0.0f;
    float clip_near_ = 1.0f;
    float clip_far_ = 2.0f;
};

}  // namespace vistrada
