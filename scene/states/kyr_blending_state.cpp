/*
 * Describes the blending fields in one static table and drives the rest from it: the constructor
 * registers them as properties, and Load, Save and DiskUsed pass the same table. Each streaming
 * method runs the KyrRenderState part first and then the table, so reading and writing stay in
 * step. The name lists give the integer fields readable values.
 */
#include "scene/states/kyr_blending_state.h"

#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_field.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrBlendingState, KyrRenderState);
KYR_STREAMED_CLASS(KyrBlendingState);
KYR_FIELD_TABLE(KyrBlendingState);
KYR_DEFAULT_STATE(KyrBlendingState);

namespace {

// A name's position is its enum value, so REVERSE SUBTRACT sits at 2 to match REVERSE_SUBTRACT. A
// new equation goes at the same place in both lists, and the count below grows with them.
const char* const kEquationNames[] = {"ADD", "SUBTRACT", "REVERSE SUBTRACT", "MIN", "MAX"};
const KyrEnumeration kEquationValues{kEquationNames, 5};
const char* const kSourceNames[] = {
    "ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "DST_COLOR", "ONE_MINUS_DST_COLOR", "SRC_ALPHA",
    "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", "CONSTANT_COLOR", "ONE_MINUS_CONSTANT_COLOR",
    "CONSTANT_ALPHA", "ONE_MINUS_CONSTANT_ALPHA", "SRC_ALPHA_SATURATE",
};
// Source and destination share one name array and differ in count alone: 15 takes in
// SRC_ALPHA_SATURATE at index 14, while 14 stops at ONE_MINUS_CONSTANT_ALPHA, index 13.
// SRC_ALPHA_SATURATE therefore has to stay last.
const KyrEnumeration kSourceValues{kSourceNames, 15};
// The destination factors: the source list without SRC_ALPHA_SATURATE.
const KyrEnumeration kDestinationValues{kSourceNames, 14};

}  // namespace

KyrFieldTable KyrBlendingState::Fields() {
    // Row order, not property id, sets the record layout: equation comes second with id 1827,
    // before src_func with 1825. Sorting the rows by id would break existing streams.
    static const KyrField fields[] = {
        {"enabled =", "enabled", KyrFieldType::kBool, KYR_FIELD_ADDRESS(KyrBlendingState, enabled), 1824},
        {"equation =", "equation", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrBlendingState, equation), 1827, &kEquationValues},
        {"src func =", "src_func", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrBlendingState, src_func), 1825, &kSourceValues},
        {"dst func =", "dst_func", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrBlendingState, dst_func), 1826, &kDestinationValues},
        {"src alpha func =", "src_alpha_func", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrBlendingState, src_alpha_func), 1829, &kSourceValues},
        {"dst alpha func =", "dst_alpha_func", KyrFieldType::kInt,
         KYR_FIELD_ADDRESS(KyrBlendingState, dst_alpha_func), 1830, &kDestinationValues},
        {"color =", "color", KyrFieldType::kColor, KYR_FIELD_ADDRESS(KyrBlendingState, color), 1828},
        {"alpha =", "alpha", KyrFieldType::kFloat, KYR_FIELD_ADDRESS(KyrBlendingState, alpha), 1831},
    };
    return fields;
}

KyrBlendingState::KyrBlendingState() { AddFieldProperties(*this, Fields()); }

void KyrBlendingState::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrRenderState::Load(stream, link);
    LoadFields(*this, Fields(), stream);
}

void KyrBlendingState::Save(KyrStream& stream) {
    KyrRenderState::Save(stream);
    SaveFields(*this, Fields(), stream);
}

std::unique_ptr<KyrStringTree> KyrBlendingState::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildFieldStateTree<KyrBlendingState>, kKyrBlendingStateType);
}

int32_t KyrBlendingState::MemoryUsed() const {
    return KyrRenderState::MemoryUsed() + static_cast<int32_t>(sizeof(KyrBlendingState) - sizeof(KyrRenderState));
}

int32_t KyrBlendingState::DiskUsed() const { return KyrRenderState::DiskUsed() + FieldsDiskSize(*this, Fields()); }

}  // namespace vistrada
