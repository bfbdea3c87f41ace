// An effect class defined inside a test plug-in module; it uses the
// framework's classes from the program that loads the module.
#pragma once

#include "player/chunk_reader.h"
#include "player/effect.h"

namespace vistrada::testing {

template <uint32_t kFirst, uint32_t kSecond>
class PluginEffect : public Effect {
public:
    PluginObject* create() override { return new PluginEffect<kFirst, kSecond>(); }
    DataObject* create_child(DataObject*) override { return new PluginEffect<kFirst, kSecond>(); }
    uint32_t save(ChunkWriter*) override { return 0; }
    uint32_t load(ChunkReader* reader) override { return reader->skip_chunks(); }
    ClassId get_class_id() override { return {kFirst, kSecond}; }
    const char* get_class_name() override { return "Plugin Effect"; }
};

template <uint32_t kFirst, uint32_t kSecond = 0x10>
PluginClass::ClassDescC* plugin_effect_descriptor(const char* name) {
    static ClassDescFor<PluginEffect<kFirst, kSecond>> desc(
        {kClassTypeEffect, {kFirst, kSecond}, super_class::kEffect, name, name, "int://Plugin.html"});
    return &desc;
}

}  // namespace vistrada::testing
