#include "scene/animation/kyr_euler_rada_controller.h"

#include <cmath>

#include "scene/animation/kyr_interpolation.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEulerRadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrEulerRadaController);

namespace {

// The axes of each order, first to turn first.
constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

KyrMatrix3 AxisRotation(int axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    KyrMatrix3 r;
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    // About X: rows (1, 0, 0), (0, c, -s), (0, s, c); Y and Z by cycling.
    r.m[a][a] = c;
    r.m[a][b] = -s;
    r.m[b][a] = s;
    r.m[b][b] = c;
    return r;
}

}  // namespace

void KyrEulerRadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    axis_order_ = stream.ReadByte();
    LoadComponents(stream);
}

void KyrEulerRadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    stream.WriteByte(axis_order_);
    SaveComponents(stream);
}

KyrQuaternion KyrEulerRadaController::Rotation() const {
    const int* order = kOrders[axis_order_ < 6 ? axis_order_ : 0];
    KyrMatrix3 m;
    // M = R(third) · R(second) · R(first): the first turn applies first.
    for (int i = 0; i < 3; ++i) m = AxisRotation(order[i], xyz_[order[i]]) * m;
    return QuaternionFromRotation(m);
}

bool KyrEulerRadaController::Update(float time) {
    if (!UpdateComponents(time)) return false;
    if (auto* field = static_cast<KyrQuaternion*>(PropertyOfSize(sizeof(KyrQuaternion)))) *field = Rotation();
    return false;
}

}  // namespace vistrada
