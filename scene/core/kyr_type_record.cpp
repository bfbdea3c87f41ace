#include "scene/core/kyr_type_record.h"

namespace vistrada {

constinit const KyrTypeRecord kKyrObjectType{nullptr, "KyrObject"};
#define VISTRADA_DEFINE_KYR_TYPE(name, base) constinit const KyrTypeRecord k##name##Type{&k##base##Type, #name};
VISTRADA_KYR_CLASS_TREE(VISTRADA_DEFINE_KYR_TYPE)
#undef VISTRADA_DEFINE_KYR_TYPE

namespace {

#define VISTRADA_LIST_KYR_TYPE(name, base) &k##name##Type,
constinit const KyrTypeRecord* const kAllRecords[] = {&kKyrObjectType, VISTRADA_KYR_CLASS_TREE(VISTRADA_LIST_KYR_TYPE)};
#undef VISTRADA_LIST_KYR_TYPE

}  // namespace

std::span<const KyrTypeRecord* const> AllKyrTypeRecords() { return kAllRecords; }

const KyrTypeRecord* FindKyrTypeRecord(std::string_view name) {
    for (const KyrTypeRecord* record : kAllRecords)
        if (name == record->GetName()) return record;
    return nullptr;
}

}  // namespace vistrada
