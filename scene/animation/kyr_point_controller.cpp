/*
 * Moves a point set and its active points by handing the work to the shared point motion, which
 * also holds all the data stored here beyond the base controller's. Attaching an object sizes the
 * motion for it, and each update turns the given time into control time and applies the system
 * part before the points.
 */
#include "scene/animation/kyr_point_controller.h"

#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/geometry/kyr_polypoint.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrPointController, KyrController);
KYR_STREAMED_CLASS(KyrPointController);

void KyrPointController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Load(stream, link);
    // No per-point data follows the motion here, so its count is checked against the motion's own
    // bytes alone.
    motion_.Load(stream, 0);
}

void KyrPointController::Save(KyrStream& stream) {
    KyrController::Save(stream);
    motion_.Save(stream);
}

std::unique_ptr<KyrStringTree> KyrPointController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildControllerTree, kKyrPointControllerType);
}

int32_t KyrPointController::MemoryUsed() const {
    return KyrController::MemoryUsed() + static_cast<int32_t>(sizeof(KyrPointController) - sizeof(KyrController)) +
           motion_.GetPointCount() * KyrPointMotion::kPointBytes;
}

int32_t KyrPointController::DiskUsed() const {
    // With 10 points this adds 36 + 10 * 32 = 356 bytes to the base record.
    return KyrController::DiskUsed() + KyrPointMotion::kSystemBytes +
           motion_.GetPointCount() * KyrPointMotion::kPointBytes;
}

void KyrPointController::SetObject(KyrObject* object) {
    KyrController::SetObject(object);
    // Attaching discards earlier speeds and axes, even when the same object is attached again.
    motion_.Reset(KyrPointMotion::HeldPoints(KyrCast<KyrPolypoint>(object)));
}

bool KyrPointController::Update(float time) {
    if (!IsActive()) return false;
    auto* points = KyrCast<KyrPolypoint>(GetObject());
    if (!points) return false;
    const float ct = ControlTime(time);
    motion_.MoveSystem(*points, ct);
    motion_.MovePoints(*points, points->GetActiveQuantity(), ct);
    return false;
}

}  // namespace vistrada
