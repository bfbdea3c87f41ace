/*
 * Maps type names to creation functions; a later registration of the same name replaces the
 * earlier one.
 */
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

KyrFactoryRegistry& KyrFactoryRegistry::Instance() {
    // Built on the first call, so start-up registrations work in whatever order source files
    // initialise.
    static KyrFactoryRegistry registry;
    return registry;
}

void KyrFactoryRegistry::Register(std::string_view name, CreateFunction create) {
    functions_.insert_or_assign(std::string(name), create);
}

KyrFactoryRegistry::CreateFunction KyrFactoryRegistry::Find(std::string_view name) const {
    const auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : it->second;
}

}  // namespace vistrada
