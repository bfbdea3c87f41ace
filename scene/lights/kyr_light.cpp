/*
 * Holds what the light kinds share: the common record, its text dump and the vector maths for
 * aiming. One field table feeds property registration, loading, saving, the dump and the disk
 * size, so a change to it reaches all of them. Derived kinds call these methods first and then
 * handle their own table, which puts the base record ahead of theirs in the stream. Target
 * location, type and distance are kept here, while the location and direction used in aiming
 * belong to the derived kinds.
 */
#include "scene/lights/kyr_light.h"

#include "base/string_format.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrLight, KyrObject);
KYR_ABSTRACT_CLASS(KyrLight);
KYR_FIELD_TABLE(KyrLight);

namespace {

// The order must follow the Type values: FREE is 0 and TARGET is 1.
const char* const kTypeNames[] = {"FREE", "TARGET"};
const KyrEnumeration kTypeValues{kTypeNames, 2};

KyrVector3f Normalized(const KyrVector3f& v) {
    const float length = v.Length();
    // A vector of length 1e-6 or less is returned as it is, which avoids dividing by zero but
    // means the result is not always of unit length.
    return length > 1e-6f ? v * (1.0f / length) : v;
}

}  // namespace

// The 63-byte record of every light.
KyrFieldTable KyrLight::Fields() {
    using L = KyrLight;
    using F = KyrFieldType;
    // Load and Save both walk this order, so moving an entry changes the stream format. The
    // attenuation entries have no label because BuildLightTree writes the three values as one
    // line.
    static const KyrField fields[] = {
        {"ambient =", "ambient", F::kColor, KYR_FIELD_ADDRESS(L, ambient), 1124},
        {"diffuse =", "diffuse", F::kColor, KYR_FIELD_ADDRESS(L, diffuse), 1125},
        {"specular =", "specular", F::kColor, KYR_FIELD_ADDRESS(L, specular), 1126},
        {nullptr, "constant_attenuation", F::kFloat, KYR_FIELD_ADDRESS(L, constant_attenuation), 1127},
        {nullptr, "linear_attenuation", F::kFloat, KYR_FIELD_ADDRESS(L, linear_attenuation), 1128},
        {nullptr, "quadratic_attenuation", F::kFloat, KYR_FIELD_ADDRESS(L, quadratic_attenuation), 1129},
        {"intensity =", "intensity", F::kFloat, KYR_FIELD_ADDRESS(L, intensity), 1130},
        {"attenuate enabled =", "attenuate_enabled", F::kBool, KYR_FIELD_ADDRESS(L, attenuate_enabled), 1131},
        {"light on =", "light_on", F::kBool, KYR_FIELD_ADDRESS(L, light_on), 1132},
        {"specular after texture =", "specular_after_texture", F::kBool,
         KYR_FIELD_ADDRESS(L, specular_after_texture), 1133},
        {"type =", "type", F::kInt, KYR_FIELD_ADDRESS(L, type_), 0, &kTypeValues},
        {nullptr, "target_distance", F::kFloat, KYR_FIELD_ADDRESS(L, target_distance_)},
    };
    return fields;
}

KyrLight::KyrLight() { AddFieldProperties(*this, Fields()); }

void KyrLight::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrLight::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrLight::BuildLightTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrLight&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrLightType, object));
    AppendFieldLines(*tree, object, Fields());
    tree->Append(TreeLine("attenuation =", string_printf("constant: %f, linear: %f, quadratic: %f",
                                                         double(self.constant_attenuation),
                                                         double(self.linear_attenuation),
                                                         double(self.quadratic_attenuation))));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrLight::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildLightTree, kKyrLightType);
}

std::unique_ptr<KyrStringTree> KyrLight::BuildKindTree(const KyrTypeRecord& kind, KyrFieldTable fields,
                                                       const KyrObject& object) {
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kind, object));
    AppendFieldLines(*tree, object, fields);
    // Naming KyrLight explicitly keeps the call from reaching the kind's own override, which would
    // lead back to this builder.
    tree->AppendChild(static_cast<const KyrLight&>(object).KyrLight::BuildStringTree(false));
    return tree;
}

int32_t KyrLight::MemoryUsed() const {
    // Adds just the bytes by which KyrLight exceeds its base, so this level does not count the
    // base part twice.
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrLight) - sizeof(KyrObject));
}

int32_t KyrLight::DiskUsed() const { return KyrObject::DiskUsed() + FieldsDiskSize(*this, Fields()); }

void KyrLight::UpdateTime(float time) { UpdateControllers(time, -1); }

void KyrLight::MeasureTarget(const KyrVector3f& from) {
    // A FREE light keeps the distance it was loaded with or given through SetTargetDistance.
    if (type_ == TARGET) target_distance_ = (target_location_ - from).Length();
}

// Left and up are rebuilt from the up hint; view axis 2 keeps the direction,
// 0 and 1 turn it onto the left and the up axis; a flip reverses it.
KyrVector3f KyrLight::AimDirection(const KyrVector3f& from, const KyrVector3f& target, const KyrVector3f& up_hint,
                                   uint8_t view_axis, bool view_flip) {
    // When the target coincides with the light this stays close to zero instead of becoming a unit
    // vector.
    const KyrVector3f direction = Normalized(target - from);
    KyrVector3f aimed = direction;
    if (view_axis != 2) {
        KyrVector3f left = up_hint.Cross(direction);
        // The cross product vanishes when the up hint is parallel to the direction, so +y and then
        // +x stand in for it. With hint and direction both +z, +y gives left = +x and up = +y. If
        // the direction lies along y as well, +x is the one that works.
        if (!(left.SquaredLength() > 1e-12f)) left = KyrVector3f{0.0f, 1.0f, 0.0f}.Cross(direction);
        if (!(left.SquaredLength() > 1e-12f)) left = KyrVector3f{1.0f, 0.0f, 0.0f}.Cross(direction);
        left = Normalized(left);
        const KyrVector3f up = direction.Cross(left);
        // Any axis value other than 0 and 2 ends up on the up axis.
        aimed = view_axis == 0 ? left : up;
    }
    return view_flip ? -aimed : aimed;
}

}  // namespace vistrada
