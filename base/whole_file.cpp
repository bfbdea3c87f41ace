/*
 * Reads a file through one descriptor, and writes one by a route chosen from what the path names.
 * A write first follows symbolic links, then asks for the target's status: a folder is refused, a
 * regular or absent file goes through a temporary and a rename, and other kinds are written in
 * place. Helpers report through errno, so it is saved around cleanup calls until its text is
 * taken.
 */
#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vistrada {

namespace fs = std::filesystem;

namespace {

std::string file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Writes all bytes, through short writes and interruptions.
bool write_all(int descriptor, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        // A return of 0 fails too, so a descriptor that takes nothing cannot keep the loop going.
        if (wrote <= 0) return false;
        done += size_t(wrote);
    }
    return true;
}

// The file a path names once symbolic links are followed (a dangling link:
// the path it points to, which the write then creates).
fs::path final_target(fs::path path) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        // symlink_status looks at the link itself; on an error, such as a missing path, its type
        // is no symlink and the walk ends.
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path link = fs::read_symlink(path, error);
        if (error) return path;
        // A relative link counts from the folder holding it: /a/b pointing to c/d becomes /a/c/d.
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;  // a loop: the open below fails with ELOOP
}

WriteFailure fail(WriteFailure failure, std::string& error) {
    // Reads errno, so no call that may change it can come between the failing call and this.
    error = std::strerror(errno);
    return failure;
}

WriteFailure write_in_place(const fs::path& path, std::span<const uint8_t> bytes, std::string& error) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return fail(WriteFailure::kCannotCreate, error);
    if (!write_all(descriptor, bytes)) {
        const int saved = errno;
        ::close(descriptor);
        errno = saved;
        return fail(WriteFailure::kCannotWrite, error);
    }
    return ::close(descriptor) == 0 ? WriteFailure::kNone : fail(WriteFailure::kCannotWrite, error);
}

WriteFailure replace_regular(const fs::path& path, std::span<const uint8_t> bytes, std::string& error,
                             const struct stat* existing) {
    // In the same folder, hence normally the same file system, which rename needs to swap the
    // files in one step.
    const fs::path temporary = path.string() + ".partial";
    // O_TRUNC drops the remains of an interrupted write, and O_NOFOLLOW fails if the temporary
    // name is a symbolic link. The umask narrows 0666 for a new file.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) return fail(WriteFailure::kCannotCreate, error);
    // The replacement keeps the permissions of the file it replaces.
    if (existing) (void)::fchmod(descriptor, existing->st_mode & 07777);
    bool done = write_all(descriptor, bytes);
    int saved = errno;
    // A full disk may show only when the data is flushed at close.
    if (::close(descriptor) != 0 && done) {
        done = false;
        saved = errno;
    }
    if (done && ::rename(temporary.c_str(), path.c_str()) != 0) {
        done = false;
        saved = errno;
    }
    if (done) return WriteFailure::kNone;
    ::unlink(temporary.c_str());
    errno = saved;
    return fail(WriteFailure::kCannotWrite, error);
}

}  // namespace

ReadFailure read_regular_file(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error,
                              uint64_t max_bytes) {
    // Opened first and checked through the descriptor, so that what is
    // checked is what is read; O_NONBLOCK keeps a FIFO from blocking the open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // ENOTDIR means that a folder in the path is really a file, which counts as missing as
        // well.
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        error = missing ? "no such file" : std::strerror(errno);
        return missing ? ReadFailure::kMissing : ReadFailure::kUnreadable;
    }
    struct stat status {};
    ReadFailure failure = ReadFailure::kNone;
    if (::fstat(descriptor, &status) != 0) {
        error = std::strerror(errno);
        failure = ReadFailure::kUnreadable;
    } else if (!S_ISREG(status.st_mode)) {
        error = file_kind(status.st_mode) + ", not a regular file";
        failure = ReadFailure::kNotRegular;
    } else if (uint64_t(status.st_size) > max_bytes) {
        error = "larger than " + std::to_string(max_bytes >> 20) + " MiB";
        failure = ReadFailure::kTooLarge;
    } else {
        // The size seen by fstat is the goal: bytes added to the file later are not read.
        bytes.resize(size_t(status.st_size));
        size_t done = 0;
        // Starts at 1 to enter the loop; afterwards 0 means the file ended early, and below 0 an
        // error.
        ssize_t got = 1;
        while (done < bytes.size() && got > 0) {
            got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) got = 1;
            else if (got > 0) done += size_t(got);
        }
        if (done != bytes.size()) {
            error = got < 0 ? std::strerror(errno) : "the file shrank while it was read";
            failure = ReadFailure::kUnreadable;
        }
    }
    ::close(descriptor);
    // Drops what a broken-off read had stored, so that part of a file is not taken for the whole.
    if (failure != ReadFailure::kNone) bytes.clear();
    return failure;
}

WriteFailure write_whole_file(const fs::path& path, std::span<const uint8_t> bytes, std::string& error) {
    if (path.empty()) {
        error = "no file name";
        return WriteFailure::kCannotCreate;
    }
    const fs::path target = final_target(path);
    struct stat status {};
    // No status means no permissions to carry over, hence the null.
    if (::stat(target.c_str(), &status) != 0) return replace_regular(target, bytes, error, nullptr);
    if (S_ISREG(status.st_mode)) return replace_regular(target, bytes, error, &status);
    if (S_ISDIR(status.st_mode)) {
        error = "a folder is there";
        return WriteFailure::kCannotCreate;
    }
    return write_in_place(target, bytes, error);
}

}  // namespace vistrada
