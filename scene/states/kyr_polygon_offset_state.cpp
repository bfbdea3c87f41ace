/*
 * Carries three separate switches, for filled, line and point polygons, and one scale and bias
 * that they share. All five sit in a table that feeds the constructor, Load, Save and DiskUsed.
 * Stream access goes through the base class first, then the table.
 */
#include "scene/states/kyr_polygon_offset_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrPolygonOffsetState, KyrRenderState);
KYR_STREAMED_CLASS(KyrPolygonOffsetState);
KYR_FIELD_TABLE(KyrPolygonOffsetState);
KYR_DEFAULT_STATE(KyrPolygonOffsetState);

KyrFieldTable KyrPolygonOffsetState::Fields() {
    // Stored in this order, switches first and then the two floats; a row inserted in the middle
    // would shift the reading of each later field in records already written.
    static const KyrField fields[] = {
        {"fill enabled =", "fill_enabled", KyrFieldType::kBool,
         KYR_FIELD_ADDRESS(KyrPolygonOffsetState, fill_enabled), 1424},
        {"line enabled =", "line_enabled", KyrFieldType::kBool,
         KYR_FIELD_ADDRESS(KyrPolygonOffsetState, line_enabled), 1425},
        {"point enabled =", "point_enabled", KyrFieldType::kBool,
         KYR_FIELD_ADDRESS(KyrPolygonOffsetState, point_enabled), 1426},
        {"scale =", "scale", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrPolygonOffsetState, scale), 1427},
        {"bias =", "bias", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrPolygonOffsetState, bias), 1428},
    };
    return fields;
}

KyrPolygonOffsetState::KyrPolygonOffsetState() { AddFieldProperties(*this, Fields()); }

void KyrPolygonOffsetState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrPolygonOffsetState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrPolygonOffsetState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrPolygonOffsetState>, kKyrPolygonOffsetStateType);
}

int32_t KyrPolygonOffsetState::MemoryUsed() const {
    // Taking the difference of the two sizes avoids counting the base twice and takes in any
    // padding around the three bools.
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrPolygonOffsetState) - sizeof(KyrRenderState));
}

int32_t KyrPolygonOffsetState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
