/*
 * Connects single-channel keys to a property of one float. The unit is the only state added here:
 * it is streamed between the base track's fields and the raw keys, selects the editor style, and
 * answers IsAngle for the base class.
 */
#include "scene/animation/kyr_float_rada_controller.h"

#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrFloatRadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrFloatRadaController);

// Raw keys: time; value (then the smooth or Bezier parts).
KyrFloatRadaController::KyrFloatRadaController() : KyrValueRadaController({1, 4, false}) {}

void KyrFloatRadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    // The unit precedes the keys in the record, so reading the keys first would take its four
    // bytes as key data.
    unit_ = stream.ReadInt();
    raw_keys_.Load(stream, GetKeyKind());
}

void KyrFloatRadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    stream.WriteInt(unit_);
    raw_keys_.Save(stream);
}

// The extra four bytes are the unit.
int32_t KyrFloatRadaController::DiskUsed() const { return KyrValueRadaController::DiskUsed() + 4; }

void KyrFloatRadaController::Describe(HostTrackParameter& description) const {
    description.kind = HostTrackParameter::kFloat;
    // Angles and the alternative unit take the editor's second style.
    description.style_code = unit_ == kAngleUnit || unit_ == kAlternativeUnit ? 0x41 : 1;
    description.increment = 0.01f;
}

// The unit is not consulted in this method or in WriteProperty; both just name a single float.
bool KyrFloatRadaController::ReadProperty(float* values) const { return ReadFloats(values, 1); }

void KyrFloatRadaController::WriteProperty(const float* values) { WriteFloats(values, 1); }

}  // namespace vistrada
