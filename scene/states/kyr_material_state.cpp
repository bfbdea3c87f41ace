/*
 * Describes four colours and two floats in one table, from which the state gets its properties,
 * its stream record and its disk size. Load and Save run the base part and then the table in the
 * same order. The string tree comes from the shared field-state builder, instantiated for this
 * class.
 */
#include "scene/states/kyr_material_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrMaterialState, KyrRenderState);
KYR_STREAMED_CLASS(KyrMaterialState);
KYR_FIELD_TABLE(KyrMaterialState);
KYR_DEFAULT_STATE(KyrMaterialState);

KyrFieldTable KyrMaterialState::Fields() {
    // The rows follow the record, whose ids are out of sequence: emissive 1077, ambient 1075,
    // diffuse 1074, specular 1076. Reordering them changes what each stored colour is read into.
    static const KyrField fields[] = {
        {"emissive =", "emissive", KyrFieldType::kColor, KYR_FIELD_ADDRESS(KyrMaterialState, emissive), 1077},
        {"ambient =", "ambient", KyrFieldType::kColor, KYR_FIELD_ADDRESS(KyrMaterialState, ambient), 1075},
        {"diffuse =", "diffuse", KyrFieldType::kColor, KYR_FIELD_ADDRESS(KyrMaterialState, diffuse), 1074},
        {"specular =", "specular", KyrFieldType::kColor, KYR_FIELD_ADDRESS(KyrMaterialState, specular), 1076},
        {"shininess =", "shininess", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrMaterialState, shininess), 1078},
        {"alpha =", "alpha", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrMaterialState, alpha), 1079},
    };
    return fields;
}

// The member initialisers have already run here, so ambient is 0.2 and diffuse 0.8 before the
// properties are added.
KyrMaterialState::KyrMaterialState() { AddFieldProperties(*this, Fields()); }

void KyrMaterialState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrMaterialState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrMaterialState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrMaterialState>, kKyrMaterialStateType);
}

int32_t KyrMaterialState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrMaterialState) - sizeof(KyrRenderState));
}

int32_t KyrMaterialState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
