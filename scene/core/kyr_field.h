// KyrField: the plain fields of one class level described as a table, so that
// one description drives how they are streamed, shown in the debug text,
// offered to controllers as properties and listed by the tools.
//
// A table lists a level's fields in stream order. Enumerated fields name
// their values; on loading, a stored value outside them is not taken and the
// field keeps its default (streams made elsewhere may hold anything, and the
// renderer indexes tables with these values). Fields added to a format in a
// later version are read only from streams of that version or later.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "scene/core/kyr_math.h"

namespace vistrada {

class KyrObject;
class KyrStream;
class KyrStringTree;
class KyrTypeRecord;

enum class KyrFieldType : uint8_t {
    kBool,    // 1 byte
    kByte,    // 1 byte, unsigned
    kInt,     // 32-bit signed
    kFloat,   // 32-bit
    kColor,   // 3 floats r, g, b
    kVector,  // 3 floats x, y, z
    kPlanes,  // KyrPlaneList: a 32-bit count, then 4 floats per plane
};

// A camera's world planes as streamed: the count in use and room for 32.
struct KyrPlaneList {
    static constexpr int32_t kCapacity = 32;
    int32_t quantity = 0;
    KyrPlane planes[kCapacity];
};

// The values of an enumerated field: 0 to count − 1, value i named names[i]
// (no names: the value itself is shown).
struct KyrEnumeration {
    const char* const* names;
    int32_t count;

    bool IsValid(int32_t value) const { return value >= 0 && value < count; }
    // The name of a value, or null for an invalid value or a nameless list.
    const char* NameOf(int32_t value) const { return names && IsValid(value) ? names[value] : nullptr; }
};

// The view axis of aimed cameras and lights: a byte, 0 to 2.
extern const KyrEnumeration kKyrViewAxisValues;

struct KyrField {
    const char* label;  // debug text ("test func ="); null: the class shows the field itself
    const char* key;    // the tools' name ("test_func")
    KyrFieldType type;
    void* (*address)(KyrObject& object);
    uint32_t property = 0;                   // 0: not animatable
    const KyrEnumeration* values = nullptr;  // enumerated kInt and kByte fields
    int32_t since_version = 0;               // major × 100 + minor of the first format that has it
};

using KyrFieldTable = std::span<const KyrField>;

// The address function of a field: `KYR_FIELD_ADDRESS(KyrFogState, start)`.
#define KYR_FIELD_ADDRESS(Class, member) \
    (+[](KyrObject& object) -> void* { return &static_cast<Class&>(object).member; })

inline const void* FieldAddress(const KyrField& field, const KyrObject& object) {
    return field.address(const_cast<KyrObject&>(object));
}

// ---- Stream ----
void LoadFields(KyrObject& object, KyrFieldTable fields, KyrStream& stream);
// Always the current form.
void SaveFields(KyrObject& object, KyrFieldTable fields, KyrStream& stream);
int32_t FieldsDiskSize(const KyrObject& object, KyrFieldTable fields);

// ---- Properties and debug text ----
void AddFieldProperties(KyrObject& object, KyrFieldTable fields);
// One line per labelled field: "test func = GEQUAL", "enabled = true".
void AppendFieldLines(KyrStringTree& tree, const KyrObject& object, KyrFieldTable fields);
// The value as the debug text shows it.
std::string FormatField(const KyrField& field, const KyrObject& object);

// The table of a class level (empty for a level without one), for tools.
KyrFieldTable FieldsOf(const KyrTypeRecord& level);

// Registers a level's table at start-up, next to the class's code:
// `KYR_FIELD_TABLE(KyrFogState);` for the table KyrFogState::Fields().
class KyrFieldTableEntry {
public:
    KyrFieldTableEntry(const KyrTypeRecord& level, KyrFieldTable (*fields)());
};

#define KYR_FIELD_TABLE(Class) \
    static const KyrFieldTableEntry kyr_field_table_##Class{k##Class##Type, &Class::Fields}

}  // namespace vistrada
