/*
 * Runs the component sub-tracks and, when UpdateComponents succeeds, copies the whole x, y, z
 * triple into the controlled property. In the stream the components follow the base track's
 * fields, so Load and Save must keep the same order.
 */
#include "scene/animation/kyr_ivector3_rada_controller.h"

#include <cstring>

#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrIVector3RadaController, KyrRadaController);
KYR_STREAMED_CLASS(KyrIVector3RadaController);

void KyrIVector3RadaController::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRadaController::Load(stream, link);
    LoadComponents(stream);
}

void KyrIVector3RadaController::Save(KyrStream& stream) {
    KyrRadaController::Save(stream);
    SaveComponents(stream);
}

bool KyrIVector3RadaController::Update(float time) {
    if (!UpdateComponents(time)) return false;
    if (void* field = PropertyOfSize(sizeof(xyz_))) std::memcpy(field, xyz_, sizeof(xyz_));
    return false;
}

}  // namespace vistrada
