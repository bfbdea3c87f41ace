/*
 * Compares file stamps at intervals: against `latest_` to restart the settle time, and against
 * `seen_` to decide whether there is anything to report.
 */
#include "platform/file_watcher.h"

#include <sys/stat.h>

namespace vistrada::platform {

FileWatcher::Stamp FileWatcher::stamp_of(const std::filesystem::path& file) {
    struct stat status {};
    // A missing file gets the default stamp, so deleting or creating it counts as a change.
    if (::stat(file.c_str(), &status) != 0) return {};
    return {true, uintmax_t(status.st_size), int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            uintmax_t(status.st_ino)};
}

std::vector<FileWatcher::Stamp> FileWatcher::stamps() const {
    std::vector<Stamp> result;
    result.reserve(files_.size());
    for (const auto& file : files_) result.push_back(stamp_of(file));
    return result;
}

void FileWatcher::watch(std::vector<std::filesystem::path> files, int64_t now_ms) {
    files_ = std::move(files);
    seen_ = latest_ = stamps();
    last_poll_ms_ = last_change_ms_ = now_ms;
    pending_ = false;
}

bool FileWatcher::changed(int64_t now_ms) {
    if (now_ms - last_poll_ms_ < kPollMs) return false;
    last_poll_ms_ = now_ms;
    std::vector<Stamp> now = stamps();
    if (now != latest_) {
        latest_ = std::move(now);
        last_change_ms_ = now_ms;
        // A file moved away and back before settling matches `seen_` again and is not reported.
        pending_ = latest_ != seen_;
        return false;
    }
    // With polls every 100 ms, a change noticed at 100 is reported at 400, the first poll at least
    // 250 later.
    if (!pending_ || now_ms - last_change_ms_ < kSettleMs) return false;
    seen_ = latest_;
    pending_ = false;
    return true;
}

}  // namespace vistrada::platform
