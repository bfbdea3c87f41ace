// Tells when any of a few files changed, for programs that reload what they
// show while someone edits it. Files are polled (their existence, size,
// modification time and inode), which catches every way an editor saves:
// writing in place, or writing a new file and renaming it over the old one
// (a delete and re-create included). A change is reported once the files
// have stood still for the settle time, so a save in several writes gives
// one reload of the finished file, not one of each half.
//
// The caller hands in the time, so that tests need no waiting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vistrada::platform {

class FileWatcher {
public:
    // Milliseconds between two looks at the files, and how long they must
    // stand still after a change.
    static constexpr int64_t kPollMs = 100;
    static constexpr int64_t kSettleMs = 250;

    // Watches exactly these files from now on (their present state is the
    // unchanged one).
    void watch(std::vector<std::filesystem::path> files, int64_t now_ms);
    // True once, when a change has settled. Looks at the files at most every
    // kPollMs.
    bool changed(int64_t now_ms);
    const std::vector<std::filesystem::path>& files() const { return files_; }

private:
    struct Stamp {
        bool exists = false;
        uintmax_t size = 0;
        int64_t modified_ns = 0;
        uintmax_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp_of(const std::filesystem::path& file);
    std::vector<Stamp> stamps() const;

    std::vector<std::filesystem::path> files_;
    std::vector<Stamp> seen_;         // as last reported (or when watching began)
    std::vector<Stamp> latest_;       // as last looked at
    int64_t last_poll_ms_ = 0;
    int64_t last_change_ms_ = 0;      // when latest_ last differed from the look before
    bool pending_ = false;            // latest_ differs from seen_
};

}  // namespace vistrada::platform
