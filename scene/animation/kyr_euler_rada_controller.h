// KyrEulerRadaController: a rotation (a node's local rotation) made of three
// angles about the coordinate axes, each following a float sub-track, turned
// in one of six axis orders.
#pragma once

#include "scene/animation/kyr_composite_rada_controller.h"
#include "scene/core/kyr_math.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrEulerRadaController);

class KyrEulerRadaController : public KyrCompositeRadaController {
public:
    // The axes in the order they turn: XYZ, XZY, YZX, YXZ, ZXY, ZYX.
    enum AxisOrder : uint8_t { kXYZ = 0, kXZY = 1, kYZX = 2, kYXZ = 3, kZXY = 4, kZYX = 5 };

    KyrEulerRadaController() = default;

    static const KyrTypeRecord& ClassType() { return kKyrEulerRadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrEulerRadaControllerType; }
    // After the track's fields: axis order (byte); the x, y, z angles.
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    int32_t DiskUsed() const override { return KyrCompositeRadaController::DiskUsed() + 13; }

    // ---- KyrController operations ----
    // The sub-tracks, then the quaternion of the three turns into the
    // property; false.
    bool Update(float time) override;

    uint8_t GetAxisOrder() const { return axis_order_; }
    void SetAxisOrder(uint8_t order) { axis_order_ = order; }
    // The rotation of the angles in the axis order (an order past 5 turns
    // X, Y, Z).
    KyrQuaternion Rotation() const;

private:
    uint8_t axis_order_ = kXYZ;
};

}  // namespace vistrada
