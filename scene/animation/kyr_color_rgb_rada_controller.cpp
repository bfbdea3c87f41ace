/*
 * Connects four-channel colour keys to a property of three floats. Alpha therefore exists only on
 * the key side: reading fills it in and writing leaves it out. Load and Save both place the raw
 * keys after the base track's fields.
 */
#include "scene/animation/kyr_color_rgb_rada_controller.h"

#include <algorithm>

#include "scene/core/host_context.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_stream.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrColorRGBRadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrColorRGBRadaController);

// Raw keys: time; r, g, b, a (then the smooth or Bezier parts).
KyrColorRGBRadaController::KyrColorRGBRadaController() : KyrValueRadaController({4, 4, false}) {}

void KyrColorRGBRadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    // The key kind is passed along because smooth and Bezier keys carry extra parts.
    raw_keys_.Load(stream, GetKeyKind());
}

void KyrColorRGBRadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    raw_keys_.Save(stream);
}

void KyrColorRGBRadaController::Describe(HostTrackParameter& description) const {
    description.kind = HostTrackParameter::kColor;
    description.style_code = 16;
    description.increment = 0.0f;
}

bool KyrColorRGBRadaController::ReadProperty(float* values) const {
    values[3] = 1.0f;  // the field has no alpha
    return ReadFloats(values, 3);
}

void KyrColorRGBRadaController::WriteProperty(const float* values) {
    float rgb[3];
    // Each channel is limited separately, so (1.2, 0.5, -0.1) is written as (1, 0.5, 0).
    for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(values[c], 0.0f, 1.0f);
    WriteFloats(rgb, 3);
}

}  // namespace vistrada
