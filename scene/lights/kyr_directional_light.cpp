/*
 * Implements a light with parallel rays: its streaming, text dump, aiming and diffuse term per
 * vertex. Aiming goes through KyrLightAiming, which works directly on this class's location,
 * direction, view and up hint members, so a new target and a new world transform end in the same
 * recomputation for a TARGET light. LightVertices uses whatever direction is current, so aiming
 * has to come before lighting.
 */
#include "scene/lights/kyr_directional_light.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrDirectionalLight, KyrLight);
KYR_STREAMED_CLASS(KyrDirectionalLight);
KYR_FIELD_TABLE(KyrDirectionalLight);

KyrFieldTable KyrDirectionalLight::Fields() {
    using D = KyrDirectionalLight;
    using F = KyrFieldType;
    static const KyrField fields[] = {
        {"direction =", "direction", F::kVector, KYR_FIELD_ADDRESS(D, direction)},
        {"view axis =", "view_axis", F::kByte, KYR_FIELD_ADDRESS(D, view_axis), 0, &kKyrViewAxisValues},
        {"view flip =", "view_flip", F::kBool, KYR_FIELD_ADDRESS(D, view_flip)},
        {"inherit target's up vector=", "inherit_target_up", F::kBool, KYR_FIELD_ADDRESS(D, inherit_target_up)},
    };
    return fields;
}

KyrDirectionalLight::KyrDirectionalLight() {
    AddFieldProperties(*this, Fields());
    // The roll is registered apart from Fields() because that table also drives Load, Save and
    // DiskUsed; an entry there would change the stream layout.
    AddProperty(1724, &roll, int32_t(sizeof(roll)));
}

void KyrDirectionalLight::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrLight::Load(stream, link);
    // The target location and up hint are not in the tables, so a loaded TARGET light needs
    // SetTarget before its direction is recomputed.
    LoadFields(*this, Fields(), stream);
}

void KyrDirectionalLight::Save(KyrStream& stream) {
    KyrLight::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrDirectionalLight::BuildDirectionalLightTree(const KyrObject& object) {
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrDirectionalLightType, object));
    AppendFieldLines(*tree, object, Fields());
    tree->Append(TreeLineFloat("roll =", static_cast<const KyrDirectionalLight&>(object).roll));
    // The qualified call bypasses the virtual override, which would build this class's tree again
    // instead of the light part.
    tree->AppendChild(static_cast<const KyrDirectionalLight&>(object).KyrLight::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrDirectionalLight::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildDirectionalLightTree, kKyrDirectionalLightType);
}

int32_t KyrDirectionalLight::MemoryUsed() const {
    return KyrLight::MemoryUsed() + static_cast<int32_t>(sizeof(KyrDirectionalLight) - sizeof(KyrLight));
}

int32_t KyrDirectionalLight::DiskUsed() const { return KyrLight::DiskUsed() + FieldsDiskSize(*this, Fields()); }

void KyrDirectionalLight::SetTarget(const KyrMatrix4& target_world) { KyrLightAiming::SetTarget(*this, target_world); }

void KyrDirectionalLight::UpdateDirection() { KyrLightAiming::UpdateDirection(*this); }

void KyrDirectionalLight::LightVertices(const KyrLitVertices& vertices) {
    if (!vertices.normals || !vertices.colors) return;
    // Only the 3x3 part is applied, since a translation has no meaning for a direction.
    KyrVector3f l = vertices.to_vertex_space.Upper3() * direction;
    const float length = l.Length();
    if (length > 1e-6f) l = l * (1.0f / length);
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (vertices.flags && !vertices.flags[i]) continue;
        const float d = vertices.normals[i].Dot(l);
        // With d = -0.5, intensity 2 and diffuse.r 0.8, k is 1 and red grows by 0.8. The negated
        // test also skips a NaN.
        if (!(d < 0.0f)) continue;
        const float k = -d * intensity;
        KyrColorRGB& color = vertices.colors[i];
        color.r += k * diffuse.r;
        color.g += k * diffuse.g;
        color.b += k * diffuse.b;
    }
}

void KyrDirectionalLight::LightVerticesAt(const KyrLitVertices& vertices) { LightVertices(vertices); }

void KyrDirectionalLight::SetWorldTransform(const KyrMatrix4& world) {
    KyrLightAiming::SetWorldTransform(*this, world);
}

}  // namespace vistrada
