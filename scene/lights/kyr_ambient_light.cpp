/*
 * Supplies the text dump and target handling of a light that adds nothing per vertex, so a target
 * is only remembered as a location, with no distance or direction derived from it.
 */
#include "scene/lights/kyr_ambient_light.h"

#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrAmbientLight, KyrLight);
KYR_STREAMED_CLASS(KyrAmbientLight);

std::unique_ptr<KyrStringTree> KyrAmbientLight::BuildAmbientLightTree(const KyrObject& object) {
    return BuildKindTree(kKyrAmbientLightType, {}, object);
}

std::unique_ptr<KyrStringTree> KyrAmbientLight::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildAmbientLightTree, kKyrAmbientLightType);
}

void KyrAmbientLight::SetTarget(const KyrMatrix4& target_world) { TakeTarget(target_world); }

}  // namespace vistrada
