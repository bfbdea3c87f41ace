// Run-time type records of the scene graph, and the list of every record of
// the library.
//
// Every class has exactly one record holding its base's record and its full
// type name ("Kyr" + class name). The name is the class key of stream records
// and the first word of debug text; records are compared by identity. All
// records exist before any object (they are constant-initialised) and are
// never destroyed. Classes whose behaviour is not built yet still have their
// record, so type tests against them work everywhere. The list of all records
// is filled at start-up from the records' own files.
#pragma once

#include <span>
#include <string_view>

namespace vistrada {

class KyrTypeRecord {
public:
    constexpr KyrTypeRecord(const KyrTypeRecord* base, const char* name) : base_(base), name_(name) {}
    KyrTypeRecord(const KyrTypeRecord&) = delete;
    KyrTypeRecord& operator=(const KyrTypeRecord&) = delete;

    const KyrTypeRecord* GetBase() const { return base_; }
    const char* GetName() const { return name_; }

    bool IsExactly(const KyrTypeRecord& other) const { return this == &other; }
    // Walks the base links; a class is derived from itself.
    bool IsDerived(const KyrTypeRecord& other) const {
        for (const KyrTypeRecord* record = this; record; record = record->base_)
            if (record == &other) return true;
        return false;
    }

private:
    const KyrTypeRecord* base_;
    const char* name_;
};

// Enters a record in the list of every record, at start-up.
class KyrTypeListing {
public:
    explicit KyrTypeListing(const KyrTypeRecord& record);
};

// The record of KyrObject, the root of the class tree.
extern const KyrTypeRecord kKyrObjectType;

// Every class declares its record, k<Class>Type, in its header and defines it
// with its direct base next to its code (or, while it has no code, in its
// family's *_types files):
//   KYR_DECLARE_TYPE(KyrFogState);                  (kyr_fog_state.h)
//   KYR_DEFINE_TYPE(KyrFogState, KyrRenderState);   (kyr_fog_state.cpp)
#define KYR_DECLARE_TYPE(Class) extern const KyrTypeRecord k##Class##Type
#define KYR_DEFINE_TYPE(Class, Base)                                       \
    constinit const KyrTypeRecord k##Class##Type{&k##Base##Type, #Class}; \
    static const KyrTypeListing kyr_type_listing_##Class{k##Class##Type}

// Every record of the class tree, each after its base (by depth, then name).
std::span<const KyrTypeRecord* const> AllKyrTypeRecords();
// The record with that full type name, or null.
const KyrTypeRecord* FindKyrTypeRecord(std::string_view name);

}  // namespace vistrada
