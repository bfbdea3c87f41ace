// KyrLight: the base of the four light kinds. The light nodes of the tree give
// a light its world transform and time, the light target nodes its target.
#pragma once

#include "scene/kyr_math.h"
#include "scene/kyr_object.h"

namespace vistrada {

class KyrLight : public KyrObject {
public:
    enum Type : int32_t { FREE = 0, TARGET = 1 };

    static const KyrTypeRecord& ClassType() { return kKyrLightType; }
    const KyrTypeRecord& GetType() const override { return kKyrLightType; }

    // ---- Operations added by KyrLight, in slot order ----
    // 0 ambient, 1 directional, 2 point, 3 spot.
    virtual int32_t GetLightType() const = 0;
    virtual void SetTarget(const KyrMatrix4& target_world) = 0;
    virtual void UpdateDirection() = 0;
    virtual void SetWorldTransform(const KyrMatrix4& world) = 0;
    // Update (time) of every attached controller, whatever its mode.
    virtual void UpdateTime(float time);

    int32_t GetTargetType() const { return type_; }
    void SetTargetType(int32_t type) { type_ = type; }
    const KyrVector3f& GetTargetLocation() const { return target_location_; }
    float GetTargetDistance() const { return target_distance_; }

protected:
    KyrLight() = default;

    int32_t type_ = FREE;
    KyrVector3f target_location_;
    float target_distance_ = 0.0f;
};

}  // namespace vistrada
