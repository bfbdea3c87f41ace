/*
 * Specialises the value track for fields of two floats. Describe sets up the host parameter as a
 * 2-D vector, and the property methods pass a count of two to the shared float copying, while
 * evaluation and publishing come from the base class.
 */
#include "scene/animation/kyr_vector2_rada_controller.h"

#include <algorithm>

#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrVector2RadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrVector2RadaController);

// Raw keys: time; a reserved word; x, y (then the smooth or Bezier parts).
KyrVector2RadaController::KyrVector2RadaController() : KyrValueRadaController({2, 8, false}) {}

void KyrVector2RadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    // Follows the base load, so GetKeyKind is asked once the track's own fields are read; Save
    // keeps the same order.
    raw_keys_.Load(stream, GetKeyKind());
}

void KyrVector2RadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    raw_keys_.Save(stream);
}

void KyrVector2RadaController::Describe(HostTrackParameter& description) const {
    description.kind = HostTrackParameter::kVector2;
    description.style_code = 1;
    description.increment = 0.1f;
}

bool KyrVector2RadaController::ReadProperty(float* values) const { return ReadFloats(values, 2); }

void KyrVector2RadaController::WriteProperty(const float* values) { WriteFloats(values, 2); }

}  // namespace vistrada
