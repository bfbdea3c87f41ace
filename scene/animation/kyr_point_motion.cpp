/*
 * Applies linear and angular speeds to a spatial's local transform and to the vertices and normals
 * of a geometry, and reads and writes those speeds and axes. The four point arrays run in
 * parallel, one entry per point, and the length of the linear speeds stands for all of them.
 * Before points move, their number is limited by both the geometry and this motion, so the loops
 * need no further range checks.
 */
#include "scene/animation/kyr_point_motion.h"

#include <algorithm>
#include <type_traits>

#include "scene/animation/kyr_interpolation.h"
#include "scene/core/kyr_stream.h"
#include "scene/geometry/kyr_geometry.h"

namespace vistrada {

namespace {

constexpr float kZeroTolerance = 1.1920929e-7f;

template <class Value>
void ReadArray(KyrStream& stream, std::vector<Value>& values) {
    for (Value& value : values) {
        if constexpr (std::is_same_v<Value, float>)
            value = stream.ReadFloat();
        else
            value = stream.ReadVector3();
    }
}

}  // namespace

void KyrPointMotion::Reset(int32_t count) {
    const size_t n = size_t(std::max(count, 0));
    system_linear_speed = 0.0f;
    system_angular_speed = 0.0f;
    system_linear_axis = {0, 0, 1};
    system_angular_axis = {0, 0, 1};
    point_linear_speeds.assign(n, 0.0f);
    point_angular_speeds.assign(n, 0.0f);
    point_linear_axes.assign(n, {0, 0, 1});
    point_angular_axes.assign(n, {0, 0, 1});
}

void KyrPointMotion::MoveSystem(KyrSpatial& spatial, float ct) const {
    KyrTransformLayer& local = spatial.Local();
    // At control time 2, a speed of 3 along (0, 0, 1) adds 6 to z.
    local.translate += (ct * system_linear_speed) * system_linear_axis;
    const KyrMatrix3 turn = AxisAngleRotation(system_angular_axis, ct * system_angular_speed);
    // The turn multiplies from the left, so it acts after the present rotation, about an axis
    // given in the parent's frame.
    local.rotate = QuaternionFromRotation(turn * KyrMatrix3::Rotation(local.rotate));
}

int32_t KyrPointMotion::HeldPoints(const KyrGeometry* geometry) {
    if (!geometry) return 0;
    const KyrSmartVector3fDataContainer* positions = geometry->GetVertices();
    return std::clamp(geometry->GetVertexQuantity(), 0, positions ? positions->GetQuantity() : 0);
}

int32_t KyrPointMotion::MovablePoints(const KyrGeometry& geometry, int32_t count) const {
    // With 20 points asked for, 12 held and 10 described, the result is 10; a negative count gives
    // 0.
    return std::clamp(count, 0, std::min(HeldPoints(&geometry), GetPointCount()));
}

void KyrPointMotion::MovePoints(KyrGeometry& geometry, int32_t count, float ct) const {
    const int32_t points = MovablePoints(geometry, count);
    // A positive number also proves that the position container exists, since HeldPoints gives 0
    // without one; the access below relies on that.
    if (points <= 0) return;
    std::vector<KyrVector3f>& positions = geometry.GetVertices()->Elements();
    for (size_t i = 0; i < size_t(points); ++i)
        positions[i] += (ct * point_linear_speeds[i]) * point_linear_axes[i];
    KyrSmartVector3fDataContainer* normals = geometry.GetNormals();
    // Normals turn only when there is one for every moved point; otherwise the positions alone
    // have changed.
    if (!normals || normals->GetQuantity() < points) return;
    for (size_t i = 0; i < size_t(points); ++i) {
        KyrVector3f& normal = normals->Elements()[i];
        normal = AxisAngleRotation(point_angular_axes[i], ct * point_angular_speeds[i]) * normal;
        const float length = normal.Length();
        // Rescaling to unit length keeps rounding from building up over many updates. A normal too
        // short to divide by becomes the default vector.
        normal = length > kZeroTolerance ? normal * (1.0f / length) : KyrVector3f{};
    }
}

bool KyrPointMotion::Load(KyrStream& stream, int32_t bytes_after_point) {
    system_linear_speed = stream.ReadFloat();
    system_angular_speed = stream.ReadFloat();
    system_linear_axis = stream.ReadVector3();
    system_angular_axis = stream.ReadVector3();
    // Each point needs 32 bytes here plus what the caller stores after it, 36 for the particle
    // controller, so the count is tested before the arrays are sized by it.
    const int32_t count = stream.ReadCount(size_t(kPointBytes + bytes_after_point));
    if (stream.HasReadError()) {
        // The system fields may already hold partly read values, so they return to their defaults
        // along with the emptied arrays.
        Reset(0);
        stream.RejectRecord("a point motion whose point count runs past its record");
        return false;
    }
    const size_t n = size_t(count);
    point_linear_speeds.resize(n);
    point_angular_speeds.resize(n);
    point_linear_axes.resize(n);
    point_angular_axes.resize(n);
    ReadArray(stream, point_linear_speeds);
    ReadArray(stream, point_angular_speeds);
    ReadArray(stream, point_linear_axes);
    ReadArray(stream, point_angular_axes);
    return true;
}

void KyrPointMotion::Save(KyrStream& stream) const {
    stream.WriteFloat(system_linear_speed);
    stream.WriteFloat(system_angular_speed);
    stream.WriteVector3(system_linear_axis);
    stream.WriteVector3(system_angular_axis);
    // Load reads all four arrays with this one count, so they must have equal lengths when saved.
    stream.WriteInt(GetPointCount());
    for (float speed : point_linear_speeds) stream.WriteFloat(speed);
    for (float speed : point_angular_speeds) stream.WriteFloat(speed);
    for (const KyrVector3f& axis : point_linear_axes) stream.WriteVector3(axis);
    for (const KyrVector3f& axis : point_angular_axes) stream.WriteVector3(axis);
}

}  // namespace vistrada
