// The set of plug-in class descriptors, creating objects by class id.
//
// Descriptors come from classes built into the program (module name
// "<internal>"), from modules the launcher loads itself, and from the "*.so"
// plug-in modules of a directory. `create` uses the first descriptor
// registered for an id, so a directory module can replace a built-in class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/module_interface.h"
#include "player/plugin_class.h"
#include "platform/dynamic_library.h"

namespace vistrada {

// One loaded directory module; destroying it unloads the library.
class PluginModule {
public:
    // Loads the library and binds its four exports; false when the library
    // cannot be loaded or lacks an export (with the debug line saying which).
    bool bind(const std::string& path);

    int api_version() const { return get_api_version_(); }
    int classdesc_count() const { return get_classdesc_count_(); }
    PluginClass::ClassDescC* classdesc(int index) const { return get_classdesc_(index); }
    const char* dll_name() const { return get_dll_name_(); }
    // Why the loader refused the library (empty when it loaded but lacks
    // the exports of a plug-in module).
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& why);

    DynamicLibrary library_;
    std::string error_;
    module_interface::GetClassDescCountFn get_classdesc_count_ = nullptr;
    module_interface::GetClassDescFn get_classdesc_ = nullptr;
    module_interface::GetApiVersionFn get_api_version_ = nullptr;
    module_interface::GetDllNameFn get_dll_name_ = nullptr;
};

class ClassRegistry {
public:
    static constexpr const char* kInternalModule = "<internal>";

    ClassRegistry();
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    // ---- In slot order ----
    virtual ~ClassRegistry();  // unloads the modules; descriptors are static
    virtual void load_plugins(const char* directory);
    // What load_plugins could not load, one "what: why" each (a directory
    // it cannot read, a module the loader refuses, a wrong API version).
    const std::vector<std::string>& plugin_problems() const { return plugin_problems_; }
    virtual void register_class(PluginClass::ClassDescC* descriptor);
    virtual PluginObject* create(const ClassId& id);
    virtual int get_class_count();
    virtual PluginClass::ClassDescC* get_classdesc_by_id(const ClassId& id);
    virtual PluginClass::ClassDescC* get_classdesc(int index);
    virtual const char* get_module_name(int index);

    // Registers a descriptor under a given module name (the launcher's
    // carried modules use their file name).
    void register_class(PluginClass::ClassDescC* descriptor, const std::string& module_name);

private:
    struct Entry {
        PluginClass::ClassDescC* descriptor;
        std::string module_name;
    };
    std::vector<std::unique_ptr<PluginModule>> modules_;
    std::vector<Entry> entries_;
    std::vector<std::string> plugin_problems_;
};

}  // namespace vistrada
