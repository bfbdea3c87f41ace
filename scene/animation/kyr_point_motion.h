// KyrPointMotion: what the particle and point controllers share. The motion
// of a whole point set (a speed along an axis, a turn about an axis) and of
// each point (its position along its own axis, its normal about its own),
// with the record both store it in.
//
// The increments use the controller time itself, not its change since the
// last update: a system keeps moving by the same amount at every update
// while the controller time stands still.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/core/kyr_math.h"

namespace vistrada {

class KyrGeometry;
class KyrSpatial;
class KyrStream;

struct KyrPointMotion {
    // Bytes of the system part of the record (speeds, axes, the point
    // count) and of each point.
    static constexpr int32_t kSystemBytes = 4 + 4 + 12 + 12 + 4;
    static constexpr int32_t kPointBytes = 4 + 4 + 12 + 12;

    float system_linear_speed = 0.0f;
    float system_angular_speed = 0.0f;
    KyrVector3f system_linear_axis{0, 0, 1};
    KyrVector3f system_angular_axis{0, 0, 1};
    std::vector<float> point_linear_speeds;
    std::vector<float> point_angular_speeds;
    std::vector<KyrVector3f> point_linear_axes;
    std::vector<KyrVector3f> point_angular_axes;

    // Every field to its default, with `count` points (none below 0).
    void Reset(int32_t count);
    int32_t GetPointCount() const { return static_cast<int32_t>(point_linear_speeds.size()); }

    // The system part moves the spatial's local translate and rotate.
    void MoveSystem(KyrSpatial& spatial, float ct) const;
    // The first `count` points of the geometry (no more than it holds or
    // this motion describes): positions along their axes, normals turned.
    void MovePoints(KyrGeometry& geometry, int32_t count, float ct) const;
    // The points a geometry really holds: its vertex quantity, but no more
    // than its positions (0 without a geometry).
    static int32_t HeldPoints(const KyrGeometry* geometry);
    // How many points an update may move: the count, but no more than the
    // points described and the vertices held.
    int32_t MovablePoints(const KyrGeometry& geometry, int32_t count) const;

    // The record: system speeds and axes, the point count, then the point
    // arrays. `bytes_after_point` is what each point stores after these
    // (the particle controller's size changes), so that the count can be
    // checked against the bytes left; false with the record rejected.
    bool Load(KyrStream& stream, int32_t bytes_after_point);
    void Save(KyrStream& stream) const;
};

}  // namespace vistrada
