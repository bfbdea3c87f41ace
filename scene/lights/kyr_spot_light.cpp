/*
 * Extends the point light with a direction, a cone and aiming. Streaming, size and dump each call
 * the point light's version and then deal with this class's own table, so a record holds the
 * common light part, the location and the cone in that order. Aiming goes through KyrLightAiming,
 * which writes the inherited location as well as the direction. Vertex lighting is inherited from
 * the point light.
 */
#include "scene/lights/kyr_spot_light.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrSpotLight, KyrPointLight);
KYR_STREAMED_CLASS(KyrSpotLight);
KYR_FIELD_TABLE(KyrSpotLight);

KyrFieldTable KyrSpotLight::Fields() {
    using S = KyrSpotLight;
    using F = KyrFieldType;
    static const KyrField fields[] = {
        {"direction =", "direction", F::kVector, KYR_FIELD_ADDRESS(S, direction)},
        {"angle =", "angle", F::kFloat, KYR_FIELD_ADDRESS(S, angle), 1775},
        {"exponent =", "exponent", F::kFloat, KYR_FIELD_ADDRESS(S, exponent), 1776},
        {"view axis =", "view_axis", F::kByte, KYR_FIELD_ADDRESS(S, view_axis), 0, &kKyrViewAxisValues},
        {"view flip =", "view_flip", F::kBool, KYR_FIELD_ADDRESS(S, view_flip)},
        {"inherit target's up vector=", "inherit_target_up", F::kBool, KYR_FIELD_ADDRESS(S, inherit_target_up)},
    };
    return fields;
}

KyrSpotLight::KyrSpotLight() {
    AddFieldProperties(*this, Fields());
    // The roll is a property but not a table entry, which keeps it out of the stream and the disk
    // size.
    AddProperty(1774, &roll, int32_t(sizeof(roll)));
}

void KyrSpotLight::Load(KyrStream& stream, KyrStreamLink& link) {
    // The base part must be read first, matching Save; swapping the two calls would read the
    // location from the bytes of the direction.
    KyrPointLight::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrSpotLight::Save(KyrStream& stream) {
    KyrPointLight::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrSpotLight::BuildSpotLightTree(const KyrObject& object) {
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrSpotLightType, object));
    AppendFieldLines(*tree, object, Fields());
    tree->Append(TreeLineFloat("roll =", static_cast<const KyrSpotLight&>(object).roll));
    // The child is the point light's tree, which in turn nests the common light's tree.
    tree->AppendChild(static_cast<const KyrSpotLight&>(object).KyrPointLight::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrSpotLight::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildSpotLightTree, kKyrSpotLightType);
}

int32_t KyrSpotLight::MemoryUsed() const {
    return KyrPointLight::MemoryUsed() + static_cast<int32_t>(sizeof(KyrSpotLight) - sizeof(KyrPointLight));
}

int32_t KyrSpotLight::DiskUsed() const { return KyrPointLight::DiskUsed() + FieldsDiskSize(*this, Fields()); }

// Replaces the point light's version without calling it: the helper stores the target and, for a
// TARGET light, updates both direction and distance.
void KyrSpotLight::SetTarget(const KyrMatrix4& target_world) { KyrLightAiming::SetTarget(*this, target_world); }

void KyrSpotLight::UpdateDirection() { KyrLightAiming::UpdateDirection(*this); }

void KyrSpotLight::SetWorldTransform(const KyrMatrix4& world) {
    // The helper sets the location before it aims, because the direction is taken from the new
    // location.
    KyrLightAiming::SetWorldTransform(*this, world);
}

}  // namespace vistrada
