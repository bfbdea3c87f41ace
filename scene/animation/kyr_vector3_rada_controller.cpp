/*
 * Specialises the value track for fields of three floats. Describe sets up the host parameter as a
 * 3-D vector, and the property methods pass a count of three to the shared float copying, while
 * evaluation and publishing come from the base class.
 */
#include "scene/animation/kyr_vector3_rada_controller.h"

#include <algorithm>

#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrVector3RadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrVector3RadaController);

// Raw keys: time; a reserved word; x, y, z (then the smooth or Bezier parts).
KyrVector3RadaController::KyrVector3RadaController() : KyrValueRadaController({3, 8, false}) {}

void KyrVector3RadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    // Follows the base load, so GetKeyKind is asked once the track's own fields are read; Save
    // keeps the same order.
    raw_keys_.Load(stream, GetKeyKind());
}

void KyrVector3RadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    raw_keys_.Save(stream);
}

void KyrVector3RadaController::Describe(HostTrackParameter& description) const {
    description.kind = HostTrackParameter::kVector3;
    description.style_code = 1;
    description.increment = 0.1f;
}

bool KyrVector3RadaController::ReadProperty(float* values) const { return ReadFloats(values, 3); }

void KyrVector3RadaController::WriteProperty(const float* values) { WriteFloats(values, 3); }

}  // namespace vistrada
