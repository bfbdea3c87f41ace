#include "scene/core/kyr_type_record.h"

#include <algorithm>
#include <vector>

namespace vistrada {

namespace {

int Depth(const KyrTypeRecord* record) {
    int depth = 0;
    while ((record = record->GetBase())) ++depth;
    return depth;
}

// Never destroyed: records are listed from static initialisers of any file.
std::vector<const KyrTypeRecord*>& Listed() {
    static auto* listed = new std::vector<const KyrTypeRecord*>();
    return *listed;
}

// Kept in order (by depth, then name) as records are listed, so that readers
// need no lock once start-up is over.
void Insert(const KyrTypeRecord& record) {
    auto& listed = Listed();
    const auto before = [](const KyrTypeRecord* a, const KyrTypeRecord* b) {
        const int depth_a = Depth(a);
        const int depth_b = Depth(b);
        return depth_a != depth_b ? depth_a < depth_b : std::string_view(a->GetName()) < b->GetName();
    };
    listed.insert(std::upper_bound(listed.begin(), listed.end(), &record, before), &record);
}

}  // namespace

constinit const KyrTypeRecord kKyrObjectType{nullptr, "KyrObject"};
static const KyrTypeListing kyr_type_listing_KyrObject{kKyrObjectType};

KyrTypeListing::KyrTypeListing(const KyrTypeRecord& record) { Insert(record); }

std::span<const KyrTypeRecord* const> AllKyrTypeRecords() { return Listed(); }

const KyrTypeRecord* FindKyrTypeRecord(std::string_view name) {
    for (const KyrTypeRecord* record : Listed())
        if (name == record->GetName()) return record;
    return nullptr;
}

}  // namespace vistrada
