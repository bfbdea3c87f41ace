#include <map>

#include "scene/core/kyr_field.h"

namespace vistrada {

namespace {

// Never destroyed: tables are registered from static initialisers of any file.
std::map<const KyrTypeRecord*, KyrFieldTable (*)()>& Tables() {
    static auto* tables = new std::map<const KyrTypeRecord*, KyrFieldTable (*)()>();
    return *tables;
}

}  // namespace

KyrFieldTableEntry::KyrFieldTableEntry(const KyrTypeRecord& level, KyrFieldTable (*fields)()) {
    Tables().insert_or_assign(&level, fields);
}

KyrFieldTable FieldsOf(const KyrTypeRecord& level) {
    const auto it = Tables().find(&level);
    return it == Tables().end() ? KyrFieldTable{} : it->second();
}

}  // namespace vistrada
