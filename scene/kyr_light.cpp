/*
 * Passes time to the light's controllers; -1 selects every mode.
 */
#include "scene/kyr_light.h"

namespace vistrada {

void KyrLight::UpdateTime(float time) { UpdateControllers(time, -1); }

}  // namespace vistrada
