/*
 * Implements a light that shines from a location, with a specular term per vertex. The location is
 * its single streamed field beyond the common light record, and SetWorldTransform replaces it with
 * the translation of the given matrix. Both that call and SetTarget measure the target distance
 * again, so they can come in either order. LightVerticesAt reads the current location and adds to
 * the colours already in the array.
 */
#include "scene/lights/kyr_point_light.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrPointLight, KyrLight);
KYR_STREAMED_CLASS(KyrPointLight);
KYR_FIELD_TABLE(KyrPointLight);

namespace {

KyrVector3f Normalized(const KyrVector3f& v) {
    const float length = v.Length();
    return length > 1e-6f ? v * (1.0f / length) : v;
}

}  // namespace

KyrFieldTable KyrPointLight::Fields() {
    static const KyrField fields[] = {
        {"location =", "location", KyrFieldType::kVector, KYR_FIELD_ADDRESS(KyrPointLight, location)},
    };
    return fields;
}

KyrPointLight::KyrPointLight() { AddFieldProperties(*this, Fields()); }

void KyrPointLight::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrLight::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrPointLight::Save(KyrStream& stream) {
    KyrLight::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrPointLight::BuildPointLightTree(const KyrObject& object) {
    return BuildKindTree(kKyrPointLightType, Fields(), object);
}

std::unique_ptr<KyrStringTree> KyrPointLight::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildPointLightTree, kKyrPointLightType);
}

int32_t KyrPointLight::MemoryUsed() const {
    return KyrLight::MemoryUsed() + static_cast<int32_t>(sizeof(KyrPointLight) - sizeof(KyrLight));
}

int32_t KyrPointLight::DiskUsed() const { return KyrLight::DiskUsed() + FieldsDiskSize(*this, Fields()); }

void KyrPointLight::SetTarget(const KyrMatrix4& target_world) {
    TakeTarget(target_world);
    // MeasureTarget does nothing for a FREE light, so the check on the type is not repeated here.
    MeasureTarget(location);
}

void KyrPointLight::LightVerticesAt(const KyrLitVertices& vertices) {
    if (!vertices.positions || !vertices.normals || !vertices.colors) return;
    // The full transform is needed because the location is a point; positions and eye are already
    // in this space.
    const KyrVector3f from = vertices.to_vertex_space.TransformPoint(location);
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (vertices.flags && !vertices.flags[i]) continue;
        const KyrVector3f& p = vertices.positions[i];
        // The reflection formula below holds only for a unit normal.
        const KyrVector3f n = Normalized(vertices.normals[i]);
        const KyrVector3f incoming = Normalized(p - from);
        if (!(n.Dot(incoming) < 0.0f)) continue;  // the light is behind the surface
        // With n = (0, 0, 1) and incoming = (0, 0.6, -0.8) the dot product is -0.8, so reflected
        // is (0, 0.6, 0.8). An eye straight along n then gives c = 0.8 and k = 0.64 times the
        // intensity.
        const KyrVector3f reflected = incoming - n * (2.0f * n.Dot(incoming));
        const float c = reflected.Dot(Normalized(vertices.eye - p));
        // This must come before the squaring, which would turn a negative cosine into a highlight
        // on the side away from the eye.
        if (!(c > 0.0f)) continue;
        const float k = c * c * intensity;
        KyrColorRGB& color = vertices.colors[i];
        color.r += k * specular.r;
        color.g += k * specular.g;
        color.b += k * specular.b;
    }
}

void KyrPointLight::SetWorldTransform(const KyrMatrix4& world) {
    location = world.Translation();
    MeasureTarget(location);
}

}  // namespace vistrada
