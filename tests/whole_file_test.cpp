// Whole files in and out: what a user may name as an input or an output.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "base/whole_file.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::TempDir;

// The iterator pair copies just the characters, without a terminating zero, so "new" gives three
// bytes.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

class WholeFile : public ::testing::Test {
protected:
    // The reason for a failure goes into error_, so a test can print it with a failed check or
    // compare its text afterwards.
    WriteFailure write(const std::string& path, const std::string& text) {
        const auto bytes = bytes_of(text);
        return write_whole_file(path, bytes, error_);
    }
    TempDir dir_;
    std::string error_;
};

TEST_F(WholeFile, ReplacesARegularFileKeepingItsPermissions) {
    const std::string path = dir_.file("out.vdoc");
    // The old text is longer than the new one, so a write that did not shorten the file would
    // leave a tail behind and fail the comparison.
    testing::write_file(path, bytes_of("old and longer"));
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, so
    // permissions that were not carried over would show.
    chmod(path.c_str(), 0640);
    ASSERT_EQ(write(path, "new"), WriteFailure::kNone) << error_;
    EXPECT_EQ(testing::read_file(path), bytes_of("new"));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST_F(WholeFile, FollowsASymbolicLinkToItsFile) {
    const std::string target = dir_.file("target.vdoc"), link = dir_.file("link.vdoc");
    // A relative link target is resolved from the folder the link is in, not from the working
    // directory of the test.
    std::filesystem::create_symlink("target.vdoc", link);
    ASSERT_EQ(write(link, "through the link"), WriteFailure::kNone) << error_;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(testing::read_file(target), bytes_of("through the link"));
}

TEST_F(WholeFile, WritesDevicesAndFifosInPlace) {
    ASSERT_EQ(write("/dev/null", "gone"), WriteFailure::kNone) << error_;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_FALSE(std::filesystem::exists("/dev/null.partial"));

    const std::string fifo = dir_.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> received;
    // Opening a FIFO blocks until its other end is opened too, so reading and writing need a
    // thread each.
    std::thread reader([&] { received = testing::read_file(fifo); });
    // EXPECT rather than ASSERT: an early return would destroy a thread that is still joinable,
    // and that ends the process.
    EXPECT_EQ(write(fifo, "through the pipe"), WriteFailure::kNone) << error_;
    reader.join();
    EXPECT_EQ(received, bytes_of("through the pipe"));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(WholeFile, AFailedWriteSaysWhyAndLeavesTheOldFile) {
    EXPECT_EQ(write("/dev/full", "no room"), WriteFailure::kCannotWrite);
    EXPECT_EQ(error_, "No space left on device");
    EXPECT_EQ(write(dir_.file("no/such/folder/x"), "x"), WriteFailure::kCannotCreate);
    EXPECT_EQ(write(dir_.path().string(), "x"), WriteFailure::kCannotCreate);
    EXPECT_EQ(error_, "a folder is there");

    // A file size limit makes the write fail part way, as a full disk does.
    const std::string path = dir_.file("kept.vdoc");
    testing::write_file(path, bytes_of("the old document"));
    // By default SIGXFSZ kills the process; when it is ignored, the write past the limit returns
    // an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowering just the soft limit lets it be raised again below. The 5000 bytes written next pass
    // the limit of 1000 part way.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteFailure failure = write(path, std::string(5000, 'x'));
    // The limit holds for the whole process, so it is lifted before any check can return or print
    // to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(failure, WriteFailure::kCannotWrite);
    EXPECT_EQ(testing::read_file(path), bytes_of("the old document"));
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST_F(WholeFile, ReadsOnlyRegularFilesWithinTheLimit) {
    const std::string fifo = dir_.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testing::write_file(dir_.file("small"), bytes_of("twelve bytes"));
    struct Case {
        std::string path;
        uint64_t limit;
        ReadFailure failure;
        const char* says;
    };
    // The limit is inclusive: twelve bytes pass a limit of 12 and fail one of 11, which the
    // message shows as 0 whole MiB.
    const Case cases[] = {
        {dir_.file("small"), 12, ReadFailure::kNone, ""},
        {dir_.file("small"), 11, ReadFailure::kTooLarge, "larger than 0 MiB"},
        {dir_.file("missing"), kMaxInputFileBytes, ReadFailure::kMissing, "no such file"},
        {dir_.path().string(), kMaxInputFileBytes, ReadFailure::kNotRegular, "a folder, not a regular file"},
        {fifo, kMaxInputFileBytes, ReadFailure::kNotRegular, "a FIFO, not a regular file"},  // no hang
        {"/dev/zero", kMaxInputFileBytes, ReadFailure::kNotRegular, "a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_EQ(read_regular_file(c.path, bytes, error, c.limit), c.failure) << c.path;
        EXPECT_EQ(error, c.says) << c.path;
        EXPECT_EQ(bytes, c.failure == ReadFailure::kNone ? bytes_of("twelve bytes") : std::vector<uint8_t>());
    }
}

}  // namespace
}  // namespace vistrada
