/*
 * Holds a camera's frustum, viewport and frame, and derives the planes that spheres are culled
 * against. This takes two stages: ComputeSidePlanes reduces the frustum extents to coefficients,
 * and ComputeFrustumPlanes combines those with the axes and location into world planes. Setters
 * store their values and then call the matching change hook, where the frustum hook runs the first
 * stage and the frame hook the second. Culled reads the planes and keeps in plane_state_ which of
 * them still need testing. One field table drives streaming, properties and part of the text dump.
 */
#include "scene/cameras/kyr_camera.h"

#include <cmath>

#include "base/string_format.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrCamera, KyrObject);
KYR_STREAMED_CLASS(KyrCamera);
KYR_FIELD_TABLE(KyrCamera);
KYR_DEFINE_TYPE(KyrOpenGLCamera, KyrCamera);

namespace {

const char* const kTypeNames[] = {"FREE", "TARGET"};
const KyrEnumeration kTypeValues{kTypeNames, 2};

constexpr float kPi = 3.14159265358979f;

// The side-plane pair of extent e at near distance n (sign s: 1 for the left
// and bottom planes, -1 for the right and top ones).
void SidePair(float n, float e, float s, float* pair) {
    const float length = std::sqrt(n * n + e * e);
    // Written as a negated comparison so that a NaN length also ends in zero coefficients instead
    // of a division.
    if (!(length > 0.0f)) {
        pair[0] = pair[1] = 0.0f;
        return;
    }
    // The pair weighs the side axis and the view direction so that the normal is perpendicular to
    // the frustum edge and points inwards. For n = 3, e = -4 and s = 1 the length is 5 and the
    // pair is (0.6, 0.8); the edge point (-4, 3) gives -2.4 + 2.4 = 0.
    pair[0] = s * n / length;
    pair[1] = -s * e / length;
}

}  // namespace

// ---- Construction and stream -----------------------------------------------

KyrFieldTable KyrCamera::Fields() {
    using C = KyrCamera;
    using F = KyrFieldType;
    // Loading, saving, disk size, properties and dump lines share this table, so a changed row
    // affects them together. The frustum, viewport and view axis rows have no label because
    // BuildCameraTree prints those itself.
    static const KyrField fields[] = {
        {nullptr, "frustum_near", F::kFloat, KYR_FIELD_ADDRESS(C, frustum_near_), 1227},
        {nullptr, "frustum_far", F::kFloat, KYR_FIELD_ADDRESS(C, frustum_far_), 1226},
        {nullptr, "frustum_left", F::kFloat, KYR_FIELD_ADDRESS(C, frustum_left_)},
        {nullptr, "frustum_right", F::kFloat, KYR_FIELD_ADDRESS(C, frustum_right_)},
        {nullptr, "frustum_top", F::kFloat, KYR_FIELD_ADDRESS(C, frustum_top_)},
        {nullptr, "frustum_bottom", F::kFloat, KYR_FIELD_ADDRESS(C, frustum_bottom_)},
        {nullptr, "viewport_left", F::kFloat, KYR_FIELD_ADDRESS(C, viewport_left_)},
        {nullptr, "viewport_right", F::kFloat, KYR_FIELD_ADDRESS(C, viewport_right_)},
        {nullptr, "viewport_top", F::kFloat, KYR_FIELD_ADDRESS(C, viewport_top_)},
        {nullptr, "viewport_bottom", F::kFloat, KYR_FIELD_ADDRESS(C, viewport_bottom_)},
        {"location =", "location", F::kVector, KYR_FIELD_ADDRESS(C, location_)},
        {"left vec =", "left", F::kVector, KYR_FIELD_ADDRESS(C, left_)},
        {"up vec =", "up", F::kVector, KYR_FIELD_ADDRESS(C, up_)},
        {"direction vec =", "direction", F::kVector, KYR_FIELD_ADDRESS(C, direction_)},
        {nullptr, "planes", F::kPlanes, KYR_FIELD_ADDRESS(C, planes_)},
        {"type =", "type", F::kInt, KYR_FIELD_ADDRESS(C, type_), 0, &kTypeValues},
        {"FOV =", "fov", F::kFloat, KYR_FIELD_ADDRESS(C, fov_), 1224},
        {"target distance =", "target_distance", F::kFloat, KYR_FIELD_ADDRESS(C, target_distance_), 1225},
        {"ortographics =", "orthographic", F::kBool, KYR_FIELD_ADDRESS(C, ortographics_), 1228},
        {nullptr, "view_axis", F::kByte, KYR_FIELD_ADDRESS(C, view_axis_), 0, &kKyrViewAxisValues},
        {"view flip =", "view_flip", F::kBool, KYR_FIELD_ADDRESS(C, view_flip_)},
        {"inherit target's up vector=", "inherit_target_up", F::kBool, KYR_FIELD_ADDRESS(C, inherit_target_up_)},
        {"clip near =", "clip_near", F::kFloat, KYR_FIELD_ADDRESS(C, clip_near_), 1231},
        {"clip far =", "clip_far", F::kFloat, KYR_FIELD_ADDRESS(C, clip_far_), 1230},
    };
    return fields;
}

KyrCamera::KyrCamera() {
    AddFieldProperties(*this, Fields());
    // roll_ has no row in the field table, so it is made a property by hand and LoadFields and
    // SaveFields do not carry it.
    AddProperty(1229, &roll_, int32_t(sizeof(roll_)));
    planes_.quantity = kFrustumPlanes;
    // The side coefficients must exist before the world planes, which are built from them.
    ComputeSidePlanes();
    ComputeFrustumPlanes();
}

// The stored planes are taken as they are; the side-plane coefficients are
// derived from the stored frustum.
void KyrCamera::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Load(stream, link);
    LoadFields(*this, Fields(), stream);
    ComputeSidePlanes();
}

void KyrCamera::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrCamera::BuildCameraTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrCamera&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrCameraType, object));
    tree->Append(TreeLine("frustum =", string_printf("n: %f, f:%f, l:%f, r:%f, t:%f, b:%f", double(self.frustum_near_),
                                                     double(self.frustum_far_), double(self.frustum_left_),
                                                     double(self.frustum_right_), double(self.frustum_top_),
                                                     double(self.frustum_bottom_))));
    tree->Append(TreeLine("viewport =",
                          string_printf("l: %f, r:%f, t:%f, b:%f", double(self.viewport_left_),
                                        double(self.viewport_right_), double(self.viewport_top_),
                                        double(self.viewport_bottom_))));
    AppendFieldLines(*tree, object, Fields());
    if (self.type_ == TARGET) tree->Append(TreeLine("view axis =", int32_t{self.view_axis_}));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrCamera::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildCameraTree, kKyrCameraType);
}

int32_t KyrCamera::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrCamera) - sizeof(KyrObject));
}

// 116 bytes and 16 per plane.
int32_t KyrCamera::DiskUsed() const { return KyrObject::DiskUsed() + FieldsDiskSize(*this, Fields()); }

// ---- Change notifications --------------------------------------------------

void KyrCamera::UpdateTime(float time) {
    // Controllers run first because they may change the fields the hooks read. The frustum hook
    // then precedes the frame hook, since the world planes use the side coefficients.
    UpdateControllers(time, -1);
    OnFrustumChange();
    OnViewPortChange();
    OnFrameChange();
}

void KyrCamera::OnResize(int32_t, int32_t) {}
void KyrCamera::OnFrustumChange() { ComputeSidePlanes(); }
void KyrCamera::OnViewPortChange() {}
void KyrCamera::OnFrameChange() { ComputeFrustumPlanes(); }

// Refreshes the coefficients alone; planes_ takes them up at the next ComputeFrustumPlanes. The
// slots run left, right, bottom, top, and the first two pairs go with left_, the last two with
// up_.
void KyrCamera::ComputeSidePlanes() {
    const float n = frustum_near_;
    SidePair(n, frustum_left_, 1.0f, side_planes_ + 0);
    SidePair(n, frustum_right_, -1.0f, side_planes_ + 2);
    SidePair(n, frustum_bottom_, 1.0f, side_planes_ + 4);
    SidePair(n, frustum_top_, -1.0f, side_planes_ + 6);
}

void KyrCamera::ComputeFrustumPlanes() {
    const float* c = side_planes_;
    const KyrVector3f normals[4] = {left_ * c[0] + direction_ * c[1], left_ * c[2] + direction_ * c[3],
                                    up_ * c[4] + direction_ * c[5], up_ * c[6] + direction_ * c[7]};
    // The side planes meet at the camera, so each constant is the normal's dot product with
    // location_.
    for (int i = 0; i < 4; ++i) planes_.planes[i] = {normals[i], normals[i].Dot(location_)};
    const float depth = direction_.Dot(location_);
    // Looking along (0, 0, -1) from z = 10 with near 1 and far 100, depth is -10. The far plane
    // becomes normal (0, 0, 1) with constant -90, the near plane normal (0, 0, -1) with constant
    // -9, which leaves z from -90 to 9 inside.
    planes_.planes[4] = {-direction_, -(depth + frustum_far_)};
    planes_.planes[5] = {direction_, depth + frustum_near_};
    // The quantity is raised but not lowered, so planes added by PushPlane survive a change of
    // frame.
    if (planes_.quantity < kFrustumPlanes) planes_.quantity = kFrustumPlanes;
}

// ---- Frustum, viewport and frame -------------------------------------------

void KyrCamera::SetFrustum(float near, float far, float left, float right, float top, float bottom) {
    // The clip distances are reset along with the frustum, so GetDepthRange gives 0 to 1
    // afterwards as long as near and far differ.
    frustum_near_ = clip_near_ = near;
    frustum_far_ = clip_far_ = far;
    frustum_left_ = left;
    frustum_right_ = right;
    frustum_top_ = top;
    frustum_bottom_ = bottom;
    OnFrustumChange();
}

void KyrCamera::SetFrustum(float fov_degrees, float aspect, float near, float far) {
    // Half the angle gives half the height at the near plane: 90 degrees with near 2 and aspect
    // 1.5 gives a top of about 2 and a right of about 3.
    const float h = std::tan(fov_degrees * kPi / 180.0f * 0.5f) * near;
    frustum_top_ = h;
    frustum_bottom_ = -h;
    frustum_right_ = h * aspect;
    frustum_left_ = -h * aspect;
    frustum_near_ = clip_near_ = near;
    frustum_far_ = clip_far_ = far;
    OnFrustumChange();
}

void KyrCamera::SetFrustumNear(float near) {
    frustum_near_ = clip_near_ = near;
    OnFrustumChange();
}

void KyrCamera::SetFrustumFar(float far) {
    frustum_far_ = clip_far_ = far;
    OnFrustumChange();
}

void KyrCamera::SetViewport(float left, float right, float top, float bottom) {
    viewport_left_ = left;
    viewport_right_ = right;
    viewport_top_ = top;
    viewport_bottom_ = bottom;
    OnViewPortChange();
}

void KyrCamera::SetLocation(const KyrVector3f& location) {
    location_ = location;
    OnFrameChange();
}

void KyrCamera::SetAxes(const KyrVector3f& left, const KyrVector3f& up, const KyrVector3f& direction) {
    left_ = left;
    up_ = up;
    direction_ = direction;
    OnFrameChange();
}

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
    // A TARGET camera takes just its position from the matrix and aims at the stored target; left_
    // and up_ stay as they were. Otherwise the first two columns supply those axes and the view
    // runs along the negated third.
    if (type_ == TARGET) {
        direction_ = target_location_ - location_;
    } else {
        left_ = m.Column(0);
        up_ = m.Column(1);
        direction_ = -m.Column(2);
    }
    OnFrameChange();
}

void KyrCamera::SetTargetFromMatrix(const KyrMatrix4& m) {
    // Stored for either camera type, so a later switch to TARGET finds a target position. The
    // direction and distance are recomputed for TARGET alone: from (0, 0, 0) to (3, 4, 0) the
    // distance is 5.
    target_location_ = m.Translation();
    up_ = inherit_target_up_ ? m.Column(2) : KyrVector3f{0.0f, 0.0f, 1.0f};
    left_ = {-1.0f, 0.0f, 0.0f};
    if (type_ == TARGET) {
        direction_ = target_location_ - location_;
        target_distance_ = direction_.Length();
        OnFrameChange();
    }
}

// ---- Culling ---------------------------------------------------------------

bool KyrCamera::PushPlane(const KyrPlane& plane) {
    // On false nothing was added, and the caller must not pop, or it would remove a plane pushed
    // earlier.
    if (planes_.quantity >= kMaxPlanes) return false;
    planes_.planes[planes_.quantity++] = plane;
    return true;
}

void KyrCamera::PopPlane() {
    // The frustum's own planes cannot be popped; surplus calls do nothing.
    if (planes_.quantity > kFrustumPlanes) --planes_.quantity;
}

// Runs from the last plane down, so pushed planes are tested before the frustum's. Cleared bits
// persist after the call, which lets spheres inside this one skip those planes; a caller moving on
// to an unrelated sphere has to restore plane_state_ first.
bool KyrCamera::Culled(const KyrSphere& sphere) {
    for (int32_t i = planes_.quantity - 1; i >= 0; --i) {
        const uint32_t bit = 1u << i;
        if (!(plane_state_ & bit)) continue;
        const float d = planes_.planes[i].Distance(sphere.center);
        // For a radius of 2, a distance of -2 or less is outside and culls, 2 or more is wholly
        // inside and retires the plane, and 1.5 straddles it and keeps the bit set.
        if (d <= -sphere.radius) return true;
        if (d >= sphere.radius) plane_state_ &= ~bit;
    }
    return false;
}

// ---- Fields ----------------------------------------------------------------

const KyrPlane* KyrCamera::GetPlane(int32_t i) const {
    // The pointer leads into the camera's own array, so its contents change when the planes are
    // recomputed, pushed or popped.
    return i >= 0 && i < planes_.quantity ? &planes_.planes[i] : nullptr;
}

void KyrCamera::GetDepthRange(float& low, float& high) const {
    float span = frustum_far_ - frustum_near_;
    // Equal near and far would divide by zero; a span of 1 leaves the plain differences instead.
    // With near 10, far 110 and clips at 35 and 85, the range is 0.25 to 0.75.
    if (span == 0.0f) span = 1.0f;
    low = (clip_near_ - frustum_near_) / span;
    high = (clip_far_ - frustum_near_) / span;
}

}  // namespace vistrada
