/*
 * Moves a particle system, its active particles and their sizes by steps proportional to the
 * controller time. Attaching an object sizes the motion's arrays and the size changes together;
 * loading fills both from one record in which the size changes follow the motion. An update
 * changes the system first, then the particles, and both arrays must describe the same particles
 * in the same order.
 */
#include "scene/animation/kyr_particle_controller.h"

#include <algorithm>

#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/geometry/kyr_particles.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrParticleController, KyrController);
KYR_STREAMED_CLASS(KyrParticleController);

namespace {
// Each particle's size change, and the system's.
constexpr int32_t kSizeChangeBytes = 4;
}  // namespace

void KyrParticleController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrController::Load(stream, link);
    point_size_changes_.clear();
    // A rejected motion is left with no points, which matches the size changes cleared above.
    if (!motion_.Load(stream, kSizeChangeBytes)) return;
    system_size_change = stream.ReadFloat();
    point_size_changes_.resize(size_t(motion_.GetPointCount()));
    for (float& change : point_size_changes_) change = stream.ReadFloat();
}

void KyrParticleController::Save(KyrStream& stream) {
    KyrController::Save(stream);
    motion_.Save(stream);
    stream.WriteFloat(system_size_change);
    // The accessor lets callers resize the size changes, so the motion sets the count and a
    // missing entry is written as 0; Load reads exactly one per point.
    for (int32_t i = 0; i < motion_.GetPointCount(); ++i)
        stream.WriteFloat(size_t(i) < point_size_changes_.size() ? point_size_changes_[size_t(i)] : 0.0f);
}

std::unique_ptr<KyrStringTree> KyrParticleController::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildControllerTree, kKyrParticleControllerType);
}

int32_t KyrParticleController::MemoryUsed() const {
    return KyrController::MemoryUsed() +
           static_cast<int32_t>(sizeof(KyrParticleController) - sizeof(KyrController)) +
           motion_.GetPointCount() * (KyrPointMotion::kPointBytes + kSizeChangeBytes);
}

int32_t KyrParticleController::DiskUsed() const {
    // With 10 points this adds 36 + 4 + 10 * (32 + 4) = 400 bytes to the base record.
    return KyrController::DiskUsed() + KyrPointMotion::kSystemBytes + kSizeChangeBytes +
           motion_.GetPointCount() * (KyrPointMotion::kPointBytes + kSizeChangeBytes);
}

void KyrParticleController::SetObject(KyrObject* object) {
    KyrController::SetObject(object);
    const int32_t count = KyrPointMotion::HeldPoints(KyrCast<KyrParticles>(object));
    motion_.Reset(count);
    system_size_change = 0.0f;
    point_size_changes_.assign(size_t(count), 0.0f);
}

bool KyrParticleController::Update(float time) {
    if (!IsActive()) return false;
    auto* particles = KyrCast<KyrParticles>(GetObject());
    if (!particles) return false;
    const float ct = ControlTime(time);
    // Shrinking stops at 0: an adjustment of 0.5 with a change of -0.4 at control time 2 would
    // reach -0.3 and is stored as 0.
    particles->SetSizeAdjust(std::max(particles->GetSizeAdjust() + ct * system_size_change, 0.0f));
    motion_.MoveSystem(*particles, ct);
    // Sizes grow for the particles the motion moves, and only those whose
    // size and change exist.
    std::vector<float>& sizes = particles->Sizes();
    const int32_t moved = motion_.MovablePoints(*particles, particles->GetActiveQuantity());
    // With 8 movable particles but 6 sizes, 6 grow and all 8 still move below.
    const size_t grown = std::min({size_t(moved), sizes.size(), point_size_changes_.size()});
    for (size_t i = 0; i < grown; ++i) sizes[i] += ct * point_size_changes_[i];
    motion_.MovePoints(*particles, particles->GetActiveQuantity(), ct);
    return false;
}

}  // namespace vistrada
