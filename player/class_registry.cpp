/*
 * Gathers plug-in class descriptors in one list and creates objects by searching it for a class
 * id. load_plugins binds each module of a directory through PluginModule, checks its API version
 * and appends its descriptors, while register_class appends to the same list directly. The search
 * runs from the front, so the order of these calls decides which of two descriptors with the same
 * id is used. Accepted modules are kept for the registry's lifetime because the list points to
 * descriptors they handed out.
 */
#include "player/class_registry.h"

#include <algorithm>
#include <filesystem>

#include "platform/debug_output.h"
#include "base/string_format.h"

namespace vistrada {

namespace mi = module_interface;

// ---- Binding a module ------------------------------------------------------

namespace {

// Tries the decorated name first, then the plain one, and gives null when neither is found. The
// cast is unchecked, so Fn must match the real signature of the export.
template <typename Fn>
Fn find_export(const DynamicLibrary& library, const char* decorated, const char* plain) {
    void* address = library.symbol(decorated);
    if (!address) address = library.symbol(plain);
    return reinterpret_cast<Fn>(address);
}

// Plug-in modules of a directory, in name order so that loading is
// repeatable.
std::vector<std::filesystem::path> list_modules(const char* directory, std::error_code& error) {
    std::vector<std::filesystem::path> found;
    // The error_code form reports a missing or unreadable directory through `error` instead of
    // throwing.
    std::filesystem::directory_iterator it(directory, error);
    if (error) return found;
    for (const auto& entry : it) {
        // Kept apart from `error` so that one odd entry does not count as a directory failure. If
        // the type can't be determined, is_directory gives false and the entry is left for bind to
        // judge.
        std::error_code type_error;
        if (entry.path().extension() == ".so" && !entry.is_directory(type_error))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// A library without the four exports is no plug-in module (the sound
// module lies beside them): not an error worth reporting beyond debug output.
bool PluginModule::fail(const std::string& why) {
    // Pointers bound before the failure lead into the library closed here, so a module whose bind
    // returned false must not be called. error_ stays empty, which is how load_plugins tells a
    // library without the exports from one that would not load.
    library_.close();
    debug_output("DLL_IFACE: " + why + "\n");
    return false;
}

bool PluginModule::bind(const std::string& path) {
    error_.clear();
    if (!library_.open(path)) {
        error_ = library_.error();
        return false;
    }
    get_classdesc_count_ = find_export<mi::GetClassDescCountFn>(library_, mi::kGetClassDescCountDecorated,
                                                               mi::kGetClassDescCount);
    if (!get_classdesc_count_) return fail("class_desc_count failed");
    get_api_version_ = find_export<mi::GetApiVersionFn>(library_, mi::kGetApiVersionDecorated, mi::kGetApiVersion);
    if (!get_api_version_) return fail("class_api_version failed");
    get_dll_name_ = find_export<mi::GetDllNameFn>(library_, mi::kGetDllNameDecorated, mi::kGetDllName);
    if (!get_dll_name_) return fail("class_dll_name failed");
    get_classdesc_ = find_export<mi::GetClassDescFn>(library_, mi::kGetClassDescDecorated, mi::kGetClassDesc);
    if (!get_classdesc_) return fail("class_classdesc failed");
    return true;
}

// ---- The registry ----------------------------------------------------------

ClassRegistry::ClassRegistry() = default;

// The entries go first because they hold raw pointers to descriptors from the modules unloaded
// next. Objects created from those modules must be gone by then, as their code is unloaded too.
ClassRegistry::~ClassRegistry() {
    entries_.clear();
    modules_.clear();
}

// The modules are loaded by their full path, so the working directory is never
// changed: the launcher's progress thread may be opening files meanwhile.
void ClassRegistry::load_plugins(const char* directory) {
    if (!directory) return;
    std::error_code error;
    const auto modules = list_modules(directory, error);
    // The list is empty in this case, so the loop below does nothing and classes registered
    // earlier remain.
    if (error) plugin_problems_.push_back(string_printf("%s: %s", directory, error.message().c_str()));
    for (const auto& path : modules) {
        const std::string file_name = path.filename().string();
        debug_output(string_printf("Loading plugin %s...\n", file_name.c_str()));
        auto module = std::make_unique<PluginModule>();
        if (!module->bind(path.string())) {
            debug_output("Failed.\n");
            // The loader's message names the file already.
            if (!module->error().empty()) plugin_problems_.push_back(module->error());
            continue;
        }
        const int version = module->api_version();
        debug_output(string_printf("API version: %d.%d\n", (version >> 16) & 0xFFFF, version & 0xFFFF));
        // The match must be exact, and it is tested before any descriptor is fetched. The upper 16
        // bits are the major part: 0x00020003 would be reported as 2.3.
        if (version != mi::kApiVersion) {
            debug_output("Failed.\n");
            plugin_problems_.push_back(string_printf("%s: API version %d.%d, not %d.%d", path.c_str(),
                                                     (version >> 16) & 0xFFFF, version & 0xFFFF,
                                                     (mi::kApiVersion >> 16) & 0xFFFF, mi::kApiVersion & 0xFFFF));
            // Leaving the iteration destroys the module and so unloads its library; none of its
            // descriptors has been listed yet.
            continue;
        }
        debug_output(string_printf("%d classes\n", module->classdesc_count()));
        for (int i = 0; i < module->classdesc_count(); ++i) {
            PluginClass::ClassDescC* descriptor = module->classdesc(i);
            if (!descriptor) continue;
            debug_output(string_printf(" * %s\n", descriptor->get_name()));
            entries_.push_back({descriptor, file_name});
        }
        // Without this the library would be unloaded at the end of the iteration, leaving the
        // entries just added pointing into unmapped memory.
        modules_.push_back(std::move(module));
    }
}

void ClassRegistry::register_class(PluginClass::ClassDescC* descriptor) {
    register_class(descriptor, kInternalModule);
}

void ClassRegistry::register_class(PluginClass::ClassDescC* descriptor, const std::string& module_name) {
    // A null descriptor is ignored. A repeated id is appended, not replaced: it counts in
    // get_class_count and is reachable by index, but lookup by id stops at the earlier one.
    if (descriptor) entries_.push_back({descriptor, module_name});
}

PluginObject* ClassRegistry::create(const ClassId& id) {
    PluginClass::ClassDescC* descriptor = get_classdesc_by_id(id);
    return descriptor ? descriptor->create() : nullptr;
}

int ClassRegistry::get_class_count() { return static_cast<int>(entries_.size()); }

PluginClass::ClassDescC* ClassRegistry::get_classdesc_by_id(const ClassId& id) {
    for (const Entry& entry : entries_)
        if (entry.descriptor->get_class_id() == id) return entry.descriptor;
    return nullptr;
}

PluginClass::ClassDescC* ClassRegistry::get_classdesc(int index) {
    if (index < 0 || index >= get_class_count()) return nullptr;
    return entries_[static_cast<size_t>(index)].descriptor;
}

const char* ClassRegistry::get_module_name(int index) {
    if (index < 0 || index >= get_class_count()) return nullptr;
    // The pointer belongs to the entry and holds only until the list next changes, since growing
    // the vector can move the strings.
    return entries_[static_cast<size_t>(index)].module_name.c_str();
}

}  // namespace vistrada
