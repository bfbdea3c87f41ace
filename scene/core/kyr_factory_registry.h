// KyrFactoryRegistry: the process-wide map from full type name to the
// function that creates an object of that class from a stream.
//
// A creation function makes the object with its default construction, makes
// its KyrStreamLink, calls its Load and returns it. Abstract classes register
// a function that creates nothing. Each class registers itself next to its
// code, at start-up:
//   KYR_STREAMED_CLASS(KyrFogState);     a class streams create
//   KYR_ABSTRACT_CLASS(KyrRenderState);  a key streams know, creating nothing
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "scene/core/kyr_stream.h"

namespace vistrada {

class KyrFactoryRegistry {
public:
    using CreateFunction = KyrObject* (*)(KyrStream& stream);

    static KyrFactoryRegistry& Instance();

    void Register(std::string_view name, CreateFunction create);
    bool Contains(std::string_view name) const { return functions_.find(name) != functions_.end(); }
    // The creation function; null both for an unknown key and for an abstract
    // class (see Contains).
    CreateFunction Find(std::string_view name) const;

private:
    KyrFactoryRegistry() = default;

    std::map<std::string, CreateFunction, std::less<>> functions_;
};

// The creation function of a concrete class.
template <class T>
KyrObject* KyrCreateFromStream(KyrStream& stream) {
    T* object = new T();
    KyrStreamLink& link = stream.CreateLink(object);
    object->Load(stream, link);
    return object;
}

// The creation function of an abstract class.
inline KyrObject* KyrCreateNothing(KyrStream&) { return nullptr; }

// Registers a creation function at start-up.
class KyrFactoryEntry {
public:
    KyrFactoryEntry(const KyrTypeRecord& type, KyrFactoryRegistry::CreateFunction create) {
        KyrFactoryRegistry::Instance().Register(type.GetName(), create);
    }
};

}  // namespace vistrada

#define KYR_STREAMED_CLASS(Class) \
    static const KyrFactoryEntry kyr_factory_entry_##Class{k##Class##Type, &KyrCreateFromStream<Class>}
#define KYR_ABSTRACT_CLASS(Class) \
    static const KyrFactoryEntry kyr_factory_entry_##Class{k##Class##Type, &KyrCreateNothing}
