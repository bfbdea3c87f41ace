// A shared library loaded from bytes in memory, never written to disk: the
// bytes go into an anonymous memory file and the system loader opens that
// file through /proc/self/fd. Exports are found by name.
#pragma once

#include <cstddef>
#include <string>

namespace vistrada {

class MemoryLibrary {
public:
    MemoryLibrary() = default;
    ~MemoryLibrary();
    MemoryLibrary(MemoryLibrary&& other) noexcept;
    MemoryLibrary& operator=(MemoryLibrary&& other) noexcept;
    MemoryLibrary(const MemoryLibrary&) = delete;
    MemoryLibrary& operator=(const MemoryLibrary&) = delete;

    // Loads the library image `bytes` (a whole ELF shared object); `name`
    // labels the memory file ("fmod.so"). False, with `error` set, when the
    // image cannot be loaded.
    bool open(const void* bytes, size_t size, const std::string& name);
    void close();
    bool is_open() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    int fd_ = -1;  // kept open while loaded: the loader knows the library by its fd path
    std::string error_;
};

}  // namespace vistrada
