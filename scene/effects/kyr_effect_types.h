// Effect-state kinds whose behaviour is not built yet: their type records, so
// that type tests against them work everywhere.
#pragma once

#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrEffectSpikes);
KYR_DECLARE_TYPE(KyrEffectMetaballs);
KYR_DECLARE_TYPE(KyrEffectStream);
KYR_DECLARE_TYPE(KyrEffectBillboard);
KYR_DECLARE_TYPE(KyrEffectBillboardWithTrail);
KYR_DECLARE_TYPE(KyrEffectTCBCurveField);
KYR_DECLARE_TYPE(KyrEffectTCBCurveMorph);
KYR_DECLARE_TYPE(KyrEffectTexDisplacement);
KYR_DECLARE_TYPE(KyrEffectTexTransformer);

}  // namespace vistrada
