/*
 * Owns at most one loader handle: opening or move-assigning closes the old one, and a moved-from
 * object is left closed.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace vistrada {

DynamicLibrary::~DynamicLibrary() { close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::open(const std::string& path) {
    close();
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror may return null, from which a std::string must not be built.
        const char* message = dlerror();
        error_ = message ? message : "unknown error";
    }
    return handle_ != nullptr;
}

void DynamicLibrary::close() {
    if (handle_) dlclose(std::exchange(handle_, nullptr));
}

void* DynamicLibrary::symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace vistrada
