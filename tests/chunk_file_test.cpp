// The chunk container: writer and both readers, read back through the same
// cases; hostile layouts that must end in a clear read error.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "tests/support/raw_bytes.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using namespace chunk_status;
using testing::RawBytes;
using testing::TempDir;

constexpr char kMagic[] = "TOLKA|VISTRADA";
// The 14 characters without the closing zero; the first chunk starts right after them, at byte 14.
constexpr uint32_t kMagicLength = 14;

// Opens the same bytes through the file reader or the memory reader.
class ChunkReaderTest : public ::testing::TestWithParam<bool> {
protected:
    bool from_file() const { return GetParam(); }

    // Callers pass temporaries, so the bytes are copied into a member that stays alive as long as
    // the reader looking at them. Every call makes a new reader, because one that is open refuses
    // a second open.
    uint32_t open(const std::vector<uint8_t>& bytes) {
        bytes_ = bytes;
        if (from_file()) {
            path_ = dir_.file("doc.vdoc");
            testing::write_file(path_, bytes_);
            reader_ = std::make_unique<ChunkReader>();
            return reader_->open(path_.c_str(), kMagic, kMagicLength);
        }
        auto memory = std::make_unique<MemoryChunkReader>();
        const uint32_t status = memory->open_memory(bytes_.data(), bytes_.size(), kMagic, kMagicLength);
        reader_ = std::move(memory);
        return status;
    }

    ChunkReader& reader() { return *reader_; }
    // Gives an empty text when there are no messages, since count - 1 would wrap round for an
    // unsigned 0.
    std::string last_message() {
        const uint32_t count = reader_->get_message_count();
        return count ? reader_->get_message(count - 1) : "";
    }

private:
    TempDir dir_;
    std::string path_;
    std::vector<uint8_t> bytes_;
    // Declared last and so destroyed first, before the bytes and the directory it reads from.
    std::unique_ptr<ChunkReader> reader_;
};

// A header takes 12 bytes and a text its 2-byte length plus the characters. So 0x1000 takes 12 +
// 12 + 4 = 28 bytes, 0x1001 takes 12 and 0x1002 takes 16, which makes 68 for 0x2000 with its own
// header. With 14 for 0x4000 and 14 for the magic the document has 96 bytes.
std::vector<uint8_t> nested_document() {
    ChunkWriter writer;
    writer.open_memory(kMagic, kMagicLength);
    writer.begin_chunk(0x2000, 0x00010001);
    writer.begin_chunk(0x1000, 1);
    writer.write_string("Main Scene", 255);
    writer.write_u32(800);
    writer.end_chunk();
    writer.begin_chunk(0x1001, 1);  // empty: exactly the 12-byte header
    writer.end_chunk();
    writer.begin_chunk(0x1002, 1);
    writer.write_f32(0.5f);
    writer.end_chunk();
    writer.end_chunk();
    writer.begin_chunk(0x4000, 0x00010001);
    writer.write_string("", 255);
    writer.end_chunk();
    EXPECT_EQ(writer.close(), kOk);
    return writer.data();
}

TEST_P(ChunkReaderTest, ReadsNestedChunksBackAsWritten) {
    const auto bytes = nested_document();
    ASSERT_EQ(open(bytes), kOk);
    EXPECT_EQ(reader().get_size(), bytes.size());
    EXPECT_EQ(reader().get_position(), 14u);

    ASSERT_EQ(reader().open_chunk(), kOk);
    EXPECT_EQ(reader().get_chunk_id(), 0x2000u);
    EXPECT_EQ(reader().get_chunk_version(), 0x00010001u);
    EXPECT_EQ(reader().get_chunk_depth(), 1u);

    ASSERT_EQ(reader().open_chunk(), kOk);
    EXPECT_EQ(reader().get_chunk_depth(), 2u);
    std::string name;
    uint32_t width = 0;
    EXPECT_EQ(reader().read_string(name, 255), kOk);
    EXPECT_EQ(reader().read_u32(width), kOk);
    EXPECT_EQ(name, "Main Scene");
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(reader().close_chunk(), kOk);

    ASSERT_EQ(reader().open_chunk(), kOk);
    EXPECT_EQ(reader().get_chunk_id(), 0x1001u);
    EXPECT_EQ(reader().get_chunk_size(), 0u) << "a 12-byte chunk has no data";
    EXPECT_EQ(reader().close_chunk(), kOk);

    ASSERT_EQ(reader().open_chunk(), kOk) << "the chunk after an empty one follows at once";
    EXPECT_EQ(reader().get_chunk_id(), 0x1002u);
    // Left unread: closing seeks to the chunk's end anyway.
    EXPECT_EQ(reader().close_chunk(), kOk);

    EXPECT_EQ(reader().open_chunk(), kEndOfChunk) << "no more children in the composition";
    EXPECT_EQ(reader().close_top_chunk(), kOk);
    EXPECT_EQ(reader().get_error(), kOk) << "data remains after the first top-level chunk";

    ASSERT_EQ(reader().open_chunk(), kOk);
    EXPECT_EQ(reader().get_chunk_id(), 0x4000u);
    // Filled with x, so the empty text can only come from a terminator written by read_string.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(reader().read_string(buffer, sizeof buffer), kOk);
    EXPECT_STREQ(buffer, "") << "a string of length 0 reads as the empty text";
    EXPECT_EQ(reader().close_top_chunk(), kOk);

    // The end after a chunk reads as kEndOfChunk, where a document with nothing but the magic
    // gives kEndOfData.
    EXPECT_EQ(reader().get_error(), kEndOfChunk) << "closing the last top-level chunk marks the end";
    EXPECT_EQ(reader().open_chunk(), kEndOfChunk);
    EXPECT_EQ(reader().get_position(), bytes.size());
}

TEST_P(ChunkReaderTest, RefusesWrongMagic) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The last row differs from the magic in its final letter alone, so a match on the first 13
    // characters must not be enough. An empty file does open and is then refused for its format,
    // not as kNotOpen.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the magic", RawBytes().text("TOLKA").bytes()},
        {"other magic", RawBytes().text("TOLKA|VISTRADB").u32(0).bytes()},
    };
    for (const Case& c : cases) EXPECT_EQ(open(c.bytes), kWrongFormat) << c.what;
}

TEST_P(ChunkReaderTest, OnlyTheMagicEndsAtTheFirstChunk) {
    ASSERT_EQ(open(RawBytes().magic().bytes()), kOk);
    EXPECT_EQ(reader().open_chunk(), kEndOfData);
}

TEST_P(ChunkReaderTest, OperationsNeedAnOpenChunk) {
    ASSERT_EQ(open(nested_document()), kOk);
    uint32_t value;
    char text[8];
    EXPECT_EQ(reader().read(&value, 4), kNotOpen);
    EXPECT_EQ(reader().read_string(text, sizeof text), kNotOpen);
    EXPECT_EQ(reader().close_chunk(), kNotOpen);
    EXPECT_EQ(reader().close_top_chunk(), kNotOpen);
    EXPECT_EQ(reader().get_chunk_id(), 0u);
    EXPECT_EQ(reader().get_error(), kOk) << "these are not read errors";
}

TEST_P(ChunkReaderTest, HostileLayoutsEndInAStickyReadError) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int chunks_to_open;  // open_chunk calls before the failing one
        const char* message_part;
    };
    RawBytes deep = RawBytes().magic();
    // Writes one header more than the reader allows. The sizes shrink by 12 from level to level,
    // down to 12 for the innermost, so each chunk fits its parent exactly and depth is the only
    // thing left to refuse.
    for (uint32_t level = 0; level <= ChunkReader::kMaxChunkDepth; ++level)
        deep.header(0x100, 1, 12 * (ChunkReader::kMaxChunkDepth + 1 - level));
    // The parent of 24 bytes has room for just the child's header, so a child of 40 passes its
    // end. It passes the end of the data as well, and the message must name the nearer limit. In
    // the truncated row 8 of the 12 header bytes are there.
    const Case cases[] = {
        {"size below the header", RawBytes().magic().header(0x1000, 1, 11).u32(0).bytes(), 0,
         "smaller than its 12-byte header"},
        {"size zero", RawBytes().magic().header(0x1000, 1, 0).bytes(), 0, "smaller than its 12-byte header"},
        {"truncated header", RawBytes().magic().u32(0x1000).u32(1).bytes(), 0, "cut off"},
        {"runs past the data", RawBytes().magic().header(0x1000, 1, 100).u32(0).bytes(), 0,
         "runs past the end of the data"},
        {"runs past its parent",
         RawBytes().magic().header(0x2000, 1, 24).header(0x1000, 1, 40).u32(0).u32(0).u32(0).u32(0).bytes(), 1,
         "runs past the end of its parent"},
        {"nested too deep", deep.bytes(), int(ChunkReader::kMaxChunkDepth), "levels deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open(c.bytes), kOk);
        for (int i = 0; i < c.chunks_to_open; ++i) ASSERT_EQ(reader().open_chunk(), kOk);
        EXPECT_EQ(reader().open_chunk(), kReadError);
        EXPECT_NE(last_message().find(c.message_part), std::string::npos) << last_message();
        // Sticky: every further operation reports the same status.
        uint32_t value;
        EXPECT_EQ(reader().open_chunk(), kReadError);
        EXPECT_EQ(reader().read(&value, 4), kReadError);
        EXPECT_EQ(reader().close_chunk(), kReadError);
        EXPECT_EQ(reader().get_error(), kReadError);
    }
}

TEST_P(ChunkReaderTest, ReadsStayInsideTheOpenChunk) {
    // A chunk with 6 data bytes followed by another chunk: reading 8 bytes
    // must not take the neighbour's bytes.
    const auto bytes = RawBytes().magic().header(0x1, 1, 18).u16(4).text("abcd").header(0x2, 1, 12).bytes();
    ASSERT_EQ(open(bytes), kOk);
    ASSERT_EQ(reader().open_chunk(), kOk);
    // Starts out as ones so that the zeros of a failed read can be told from untouched memory.
    uint8_t buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(reader().read(buffer, 8), kReadError);
    EXPECT_EQ(buffer[0], 0) << "a failed read leaves zeros";
    EXPECT_NE(last_message().find("runs past the end of the chunk"), std::string::npos);
}

TEST_P(ChunkReaderTest, StringsMustFitTheirBufferAndChunk) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t capacity;
        uint32_t status;
    };
    // The capacity counts the terminator, so 4 letters need 5 bytes. In every row the chunk has 6
    // data bytes, 2 of length and 4 of text; a stated length of 200 fits the buffer of 256 but not
    // the chunk, while 0xffff fits neither.
    const Case cases[] = {
        {"fits exactly", RawBytes().magic().header(0x1, 1, 12 + 6).u16(4).text("abcd").bytes(), 5, kOk},
        {"one byte too long for the buffer", RawBytes().magic().header(0x1, 1, 12 + 6).u16(4).text("abcd").bytes(), 4,
         kReadError},
        {"length 0xffff into 256 bytes", RawBytes().magic().header(0x1, 1, 12 + 6).u16(0xffff).text("abcd").bytes(),
         256, kReadError},
        {"longer than the chunk", RawBytes().magic().header(0x1, 1, 12 + 6).u16(200).text("abcd").bytes(), 256,
         kReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open(c.bytes), kOk);
        ASSERT_EQ(reader().open_chunk(), kOk);
        // Exactly as long as the capacity passed on, and without a zero in it, so the comparison
        // below needs the terminator from read_string.
        std::vector<char> buffer(c.capacity, 'x');
        EXPECT_EQ(reader().read_string(buffer.data(), c.capacity), c.status);
        if (c.status == kOk) {
            EXPECT_STREQ(buffer.data(), "abcd");
        }
    }
}

TEST_P(ChunkReaderTest, KeepsPatchesAndMessages) {
    ASSERT_EQ(open(nested_document()), kOk);
    FileHandle* first = nullptr;
    FileHandle* second = nullptr;
    // A patch pairs the address of a pointer with a file handle index, and the reader keeps both
    // as given, -1 included. Asking for a target past the end gives null.
    reader().add_file_handle_patch(&first, 3);
    reader().add_file_handle_patch(&second, -1);
    ASSERT_EQ(reader().get_patch_count(), 2u);
    EXPECT_EQ(reader().get_patch_target(0), &first);
    EXPECT_EQ(reader().get_patch_index(1), -1);
    EXPECT_EQ(reader().get_patch_target(2), nullptr);

    std::string text = "copied";
    reader().add_message(text.c_str());
    // Changing the caller's text afterwards shows whether the reader kept its own copy or just the
    // pointer.
    text = "changed";
    ASSERT_EQ(reader().get_message_count(), 1u);
    EXPECT_STREQ(reader().get_message(0), "copied");
    EXPECT_EQ(reader().get_message(1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, ChunkReaderTest, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "File" : "Memory"; });

TEST(ChunkReaderFile, CannotOpenMissingFilesOrDirectoriesOrTwice) {
    TempDir dir;
    ChunkReader reader;
    EXPECT_EQ(reader.open(dir.file("missing.vdoc").c_str(), kMagic, kMagicLength), kNotOpen);
    // On Linux a directory can be opened for reading, so a successful system call alone would not
    // rule it out.
    EXPECT_EQ(reader.open(dir.path().c_str(), kMagic, kMagicLength), kNotOpen);
    testing::write_file(dir.file("doc.vdoc"), RawBytes().magic().bytes());
    EXPECT_EQ(reader.open(dir.file("doc.vdoc").c_str(), kMagic, kMagicLength), kOk);
    EXPECT_EQ(reader.open(dir.file("doc.vdoc").c_str(), kMagic, kMagicLength), kNotOpen);
    EXPECT_EQ(reader.close(), kOk);
    EXPECT_EQ(reader.open(dir.file("doc.vdoc").c_str(), kMagic, kMagicLength), kOk);
}

TEST(ChunkWriter, PatchesSizesAndLimitsStrings) {
    ChunkWriter writer;
    ASSERT_EQ(writer.open_memory(kMagic, kMagicLength), kOk);
    writer.begin_chunk(0xAABBCCDD, 7);
    writer.write_string(std::string(300, 'n'), 255);
    writer.end_chunk();
    ASSERT_EQ(writer.close(), kOk);
    const auto& bytes = writer.data();
    ASSERT_EQ(bytes.size(), 14u + 12u + 2u + 255u);
    // Numbers are stored low byte first: the id starts at byte 14, the version at 18, the size at
    // 22 and the text length at 26. The size is 269, or 0x010D, so both of its low bytes matter.
    EXPECT_EQ(bytes[14], 0xDD);
    EXPECT_EQ(bytes[18], 7);
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 12 + 2 + 255) << "the size includes the header";
    EXPECT_EQ(bytes[26] | bytes[27] << 8, 255);
}

TEST(ChunkWriter, RefusesUnbalancedChunksAndKeepsTheOldFileOnFailure) {
    ChunkWriter unbalanced;
    unbalanced.open_memory(kMagic, kMagicLength);
    // Ending a chunk that was never begun is reported at once, a missing end only by close.
    EXPECT_EQ(unbalanced.end_chunk(), kNotOpen);
    unbalanced.begin_chunk(1, 1);
    EXPECT_EQ(unbalanced.close(), kNotOpen) << "a chunk is still open";

    TempDir dir;
    const std::string path = dir.file("doc.vdoc");
    testing::write_file(path, {1, 2, 3});
    ChunkWriter failing;
    // The old three bytes have to survive a close that fails over an open chunk, so neither open
    // nor begin_chunk may touch the target.
    ASSERT_EQ(failing.open(path.c_str(), kMagic, kMagicLength), kOk);
    failing.begin_chunk(1, 1);
    EXPECT_NE(failing.close(), kOk);
    EXPECT_EQ(testing::read_file(path), (std::vector<uint8_t>{1, 2, 3}));

    ChunkWriter unwritable;
    // Even a directory that does not exist gives kOk here; the error only shows in close, so
    // callers must check its status too.
    ASSERT_EQ(unwritable.open(dir.file("no/such/dir/doc.vdoc").c_str(), kMagic, kMagicLength), kOk);
    EXPECT_EQ(unwritable.close(), kReadError);
}

}  // namespace
}  // namespace vistrada
