// Whole files in and out, safely for paths a user gives.
//
// Reading takes regular files only, up to a size: a FIFO would hang and a
// device such as /dev/zero never ends. Writing replaces a regular file
// atomically (the bytes go to PATH.partial beside it, which is renamed over
// it only once complete, so a failed write leaves the old file as it was
// and no half file); a symbolic link is followed to the file it names; a
// device or FIFO (/dev/null, /dev/stdout, a pipe) is written through in
// place rather than replaced by a regular file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vistrada {

// Files larger than this are not read: the documents store sizes in 32 bits,
// and the image importers take no more.
inline constexpr uint64_t kMaxInputFileBytes = uint64_t(256) << 20;

enum class ReadFailure { kNone, kMissing, kNotRegular, kTooLarge, kUnreadable };

// The whole file. On failure, `error` says why ("no such file", "a FIFO,
// not a regular file", ...), without the path.
ReadFailure read_regular_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                              uint64_t max_bytes = kMaxInputFileBytes);

enum class WriteFailure { kNone, kCannotCreate, kCannotWrite };

// Writes `bytes` as the whole of the file at `path` as described above. On
// failure, `error` says why, without the path.
WriteFailure write_whole_file(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace vistrada
