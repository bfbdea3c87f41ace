/*
 * Defines type records for a group of effect kinds, each naming KyrEffectState as its parent.
 * Nothing here registers a factory or adds drawing; the records serve type tests alone.
 */
#include "scene/effects/kyr_effect_types.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectSpikes, KyrEffectState);
KYR_DEFINE_TYPE(KyrEffectMetaballs, KyrEffectState);
KYR_DEFINE_TYPE(KyrEffectStream, KyrEffectState);
KYR_DEFINE_TYPE(KyrEffectBillboard, KyrEffectState);
KYR_DEFINE_TYPE(KyrEffectBillboardWithTrail, KyrEffectState);
KYR_DEFINE_TYPE(KyrEffectTCBCurveField, KyrEffectState);
KYR_DEFINE_TYPE(KyrEffectTCBCurveMorph, KyrEffectState);
KYR_DEFINE_TYPE(KyrEffectTexDisplacement, KyrEffectState);
KYR_DEFINE_TYPE(KyrEffectTexTransformer, KyrEffectState);

}  // namespace vistrada
