#include "platform/memory_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vistrada {

namespace {

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool write_all(int fd, const void* bytes, size_t size) {
    const auto* cursor = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, cursor, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        cursor += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

MemoryLibrary::~MemoryLibrary() { close(); }

MemoryLibrary::MemoryLibrary(MemoryLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_)) {}

MemoryLibrary& MemoryLibrary::operator=(MemoryLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool MemoryLibrary::open(const void* bytes, size_t size, const std::string& name) {
    close();
    error_.clear();
    if (!bytes || size == 0) {
        error_ = "empty library image";
        return false;
    }
    const int fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        error_ = std::string("cannot create a memory file: ") + std::strerror(errno);
        return false;
    }
    if (!write_all(fd, bytes, size)) {
        error_ = std::string("cannot fill the memory file: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Nobody may change the image under the loader's mappings.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    handle_ = dlopen(fd_path(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* message = dlerror();
        error_ = message ? message : "unknown error";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void MemoryLibrary::close() {
    if (handle_) {
        const std::string path = fd_path(fd_);
        dlclose(std::exchange(handle_, nullptr));
        // The loader names the library by its fd path. If it stays loaded
        // (other users, or a library that cannot be unloaded), keep the fd
        // so that no later memory library gets the same path and with it
        // this library instead of its own.
        if (void* still_loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(still_loaded);
            fd_ = -1;
            return;
        }
    }
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void* MemoryLibrary::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace vistrada
