/*
 * Walks a tree of nested binary chunks, taken from a file or a memory block through one small
 * source interface. Opening a source checks its magic and leaves the position just behind it.
 * open_chunk then reads a header and pushes an entry on a stack, the field readers consume data
 * within the top entry's bounds, and close_chunk jumps to that entry's end and pops it. The first
 * failure sets a sticky status that later chunk and field calls return unchanged, so a caller may
 * check once after several reads. Messages and patch requests collect alongside for the caller to
 * fetch by index.
 */
#include "player/chunk_reader.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/little_endian.h"
#include "base/string_format.h"

namespace vistrada {

using namespace chunk_status;

// ---- Byte sources ----------------------------------------------------------

class ChunkReader::Source {
public:
    virtual ~Source() = default;
    // Copies up to byte_count bytes and returns how many were copied.
    virtual uint64_t read(void* buffer, uint64_t byte_count) = 0;
    virtual void seek(uint64_t position) = 0;
    virtual uint64_t position() const = 0;
    virtual uint64_t size() const = 0;
};

namespace {

class FileSource final : public ChunkReader::Source {
public:
    // Takes over the open handle, which the destructor closes. position_ is counted here rather
    // than asked of the C library, so read and seek must both keep it in step.
    FileSource(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
    ~FileSource() override { std::fclose(file_); }

    uint64_t read(void* buffer, uint64_t byte_count) override {
        const size_t got = std::fread(buffer, 1, byte_count, file_);
        position_ += got;
        return got;
    }
    void seek(uint64_t position) override {
        // A failed seek leaves position_ as it was.
        if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0) position_ = position;
    }
    uint64_t position() const override { return position_; }
    uint64_t size() const override { return size_; }

private:
    std::FILE* file_;
    uint64_t size_;
    uint64_t position_ = 0;
};

// Borrows the block and never frees it, so the caller must keep the bytes alive while the reader
// is open.
class MemorySource final : public ChunkReader::Source {
public:
    MemorySource(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

    uint64_t read(void* buffer, uint64_t byte_count) override {
        // The subtraction cannot wrap because position_ never passes size_. With 10 bytes and
        // position 8, a request for 4 copies 2.
        const uint64_t got = std::min(byte_count, size_ - position_);
        // An empty block may have a null data pointer, which memcpy must not be given.
        if (got) std::memcpy(buffer, data_ + position_, got);
        position_ += got;
        return got;
    }
    // Seeking clamps into the block; the data ends when the position reaches
    // the block's size.
    void seek(uint64_t position) override { position_ = std::min(position, size_); }
    uint64_t position() const override { return position_; }
    uint64_t size() const override { return size_; }

private:
    const uint8_t* data_;
    uint64_t size_;
    uint64_t position_ = 0;
};

std::unique_ptr<ChunkReader::Source> open_file_source(const char* path) {
    std::error_code error;
    // Directories are turned away first because fopen can succeed on one on some systems. The
    // error_code overload keeps a failed lookup from throwing.
    if (!path || std::filesystem::is_directory(path, error)) return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    // The size is found by seeking to the end and back. Until a FileSource owns the handle, each
    // failing path has to close it itself.
    if (fseeko(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const off_t size = ftello(file);
    // ftello reports failure as -1, which would become an enormous size once cast to unsigned.
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<FileSource>(file, static_cast<uint64_t>(size));
}

}  // namespace

// ---- Opening and closing ---------------------------------------------------

ChunkReader::ChunkReader(ClassRegistry* registry) : registry_(registry) {}
// Defined here, where Source is a complete type that can be deleted.
ChunkReader::~ChunkReader() = default;

uint32_t ChunkReader::open(const char* path, const char* magic, uint32_t magic_length) {
    // A reader that already has a source refuses a second one with kNotOpen; close must come
    // first. Testing before the file is touched avoids opening it for nothing.
    if (source_) return kNotOpen;
    auto source = open_file_source(path);
    if (!source) return kNotOpen;
    return open_source(std::move(source), magic, magic_length);
}

uint32_t MemoryChunkReader::open_memory(const void* data, uint64_t size, const char* magic,
                                        uint32_t magic_length) {
    // A null pointer is accepted with size 0, as an empty block.
    if (!data && size) return kNotOpen;
    return open_source(std::make_unique<MemorySource>(static_cast<const uint8_t*>(data), size),
                       magic, magic_length);
}

uint32_t ChunkReader::open_source(std::unique_ptr<Source> source, const char* magic,
                                  uint32_t magic_length) {
    if (source_) return kNotOpen;
    std::vector<char> head(magic_length);
    // Reading the magic also moves the position past it: with a 4-byte magic the first chunk
    // starts at byte 4, with none at byte 0.
    const uint64_t got = magic_length ? source->read(head.data(), magic_length) : 0;
    if (got != magic_length || (magic_length && std::memcmp(head.data(), magic, magic_length) != 0))
        return kWrongFormat;  // the source is closed as it goes out of scope
    // Members change only after the magic has matched, so a failed open leaves the reader without
    // a source.
    source_ = std::move(source);
    chunks_.clear();
    return kOk;
}

uint32_t ChunkReader::close() {
    // Only the source and the chunk stack go. Messages, patches and the sticky status remain
    // readable after closing.
    source_.reset();
    chunks_.clear();
    return kOk;
}

// ---- Chunks ----------------------------------------------------------------

uint32_t ChunkReader::open_chunk() {
    if (sticky_status_) return sticky_status_;
    if (!source_) return kNotOpen;
    const uint64_t start = source_->position();
    // Reaching the parent's end is the normal way for a loop over children to stop, so it is
    // neither sticky nor reported. It is tested before the end of the data, so a parent that ends
    // with the data still gives kEndOfChunk.
    if (!chunks_.empty() && start >= chunks_.back().end) return kEndOfChunk;
    if (start >= source_->size()) return kEndOfData;

    uint8_t header[kHeaderSize];
    if (source_->read(header, kHeaderSize) != kHeaderSize)
        return fail(string_printf("A chunk header at byte %llu is cut off by the end of the data.",
                                  static_cast<unsigned long long>(start)));
    const uint32_t id = read_little_endian<uint32_t>(header);
    const uint32_t version = read_little_endian<uint32_t>(header + 4);
    const uint32_t size = read_little_endian<uint32_t>(header + 8);
    // The stored size counts the header too: a chunk at byte 100 with size 20 ends at 120 and
    // holds 8 bytes of data. The sum is 64-bit, so it does not wrap at 4 GB.
    const uint64_t end = start + size;

    // A smaller size would make the data size below wrap around, and a size of 0 would end the
    // chunk where it starts.
    if (size < kHeaderSize)
        return fail(string_printf("Chunk 0x%x at byte %llu has size %u, smaller than its 12-byte header.",
                                  id, static_cast<unsigned long long>(start), size));
    // This also catches a header that itself crosses the parent's end. If the parent ends at 120
    // and a header starts at 115, even the smallest size, 12, gives 127.
    if (!chunks_.empty() && end > chunks_.back().end)
        return fail(string_printf("Chunk 0x%x at byte %llu (%u bytes) runs past the end of its parent chunk 0x%x.",
                                  id, static_cast<unsigned long long>(start), size, chunks_.back().id));
    if (end > source_->size())
        return fail(string_printf("Chunk 0x%x at byte %llu (%u bytes) runs past the end of the data (%llu bytes).",
                                  id, static_cast<unsigned long long>(start), size,
                                  static_cast<unsigned long long>(source_->size())));
    if (chunks_.size() >= kMaxChunkDepth)
        return fail(string_printf("Chunk 0x%x at byte %llu is nested more than %u levels deep.", id,
                                  static_cast<unsigned long long>(start), kMaxChunkDepth));

    chunks_.push_back({id, version, size - kHeaderSize, end, 0});
    return kOk;
}

uint32_t ChunkReader::get_chunk_id() { return chunks_.empty() ? 0 : chunks_.back().id; }
uint32_t ChunkReader::get_chunk_version() { return chunks_.empty() ? 0 : chunks_.back().version; }
uint32_t ChunkReader::get_chunk_size() { return chunks_.empty() ? 0 : chunks_.back().data_size; }
uint32_t ChunkReader::get_chunk_depth() { return static_cast<uint32_t>(chunks_.size()); }

uint32_t ChunkReader::close_chunk() {
    if (sticky_status_) return sticky_status_;
    if (!source_ || chunks_.empty()) return kNotOpen;
    // Seeks to the recorded end however much was read, so unread trailing data is skipped and the
    // next sibling's header comes next.
    source_->seek(chunks_.back().end);
    chunks_.pop_back();
    return kOk;
}

uint32_t ChunkReader::close_top_chunk() {
    const uint32_t status = close_chunk();
    // Once the last top-level chunk is closed, later calls get kEndOfChunk, while this call still
    // returns kOk. get_error then reports that status too, though nothing failed.
    if (status == kOk && source_->position() >= source_->size()) sticky_status_ = kEndOfChunk;
    return status;
}

// ---- Reading data ----------------------------------------------------------

uint32_t ChunkReader::check_read(uint32_t byte_count) {
    if (sticky_status_) return sticky_status_;
    if (!source_ || chunks_.empty()) return kNotOpen;
    // Refuses the whole field before any byte is consumed, so a read never spills into the next
    // chunk.
    if (byte_count > remaining_in_chunk())
        return fail(string_printf("Chunk 0x%x: a field of %u bytes at byte %llu runs past the end of the chunk.",
                                  chunks_.back().id, byte_count,
                                  static_cast<unsigned long long>(source_->position())));
    return kOk;
}

uint32_t ChunkReader::read_raw(void* buffer, uint32_t byte_count) {
    // Call only after check_read, which establishes that a source and a chunk exist. A short count
    // here means the source delivered less than its size promised.
    if (source_->read(buffer, byte_count) != byte_count)
        return fail(string_printf("The data ends inside chunk 0x%x.", chunks_.back().id));
    return kOk;
}

uint32_t ChunkReader::read(void* buffer, uint32_t byte_count) {
    uint32_t status = check_read(byte_count);
    if (status == kOk) status = read_raw(buffer, byte_count);
    // A failed read leaves zeros rather than stale bytes behind.
    if (status != kOk && buffer && byte_count) std::memset(buffer, 0, byte_count);
    return status;
}

uint32_t ChunkReader::read_string(char* buffer, uint32_t capacity) {
    uint16_t length = 0;
    uint32_t status = read_u16(length);
    if (status != kOk) return status;
    // The capacity includes the terminator: a text of 7 characters needs 8. The buffer is not
    // written until the length has been accepted.
    if (!buffer || uint32_t{length} + 1 > capacity)
        return fail(string_printf("Chunk 0x%x: a text of %u characters does not fit its %u-character field.",
                                  chunks_.back().id, length, capacity ? capacity - 1 : 0));
    status = read(buffer, length);
    buffer[status == kOk ? length : 0] = '\0';
    return status;
}

uint32_t ChunkReader::read_u8(uint8_t& value) { return read(&value, 1); }

uint32_t ChunkReader::read_u16(uint16_t& value) {
    uint8_t bytes[2];
    const uint32_t status = read(bytes, 2);
    // A failed read has zeroed the bytes, so value becomes 0 instead of something undefined. The
    // other fixed-width readers rely on the same thing.
    value = read_little_endian<uint16_t>(bytes);
    return status;
}

uint32_t ChunkReader::read_u32(uint32_t& value) {
    uint8_t bytes[4];
    const uint32_t status = read(bytes, 4);
    value = read_little_endian<uint32_t>(bytes);
    return status;
}

uint32_t ChunkReader::read_i32(int32_t& value) {
    uint8_t bytes[4];
    const uint32_t status = read(bytes, 4);
    value = read_little_endian<int32_t>(bytes);
    return status;
}

uint32_t ChunkReader::read_f32(float& value) {
    uint32_t bits = 0;
    const uint32_t status = read_u32(bits);
    value = std::bit_cast<float>(bits);
    return status;
}

uint32_t ChunkReader::read_floats(float* values, uint32_t count) {
    // Stops at the first failure: that element becomes 0 and the ones after it are left untouched.
    for (uint32_t i = 0; i < count; ++i)
        if (const uint32_t status = read_f32(values[i]); status != kOk) return status;
    return kOk;
}

uint32_t ChunkReader::read_string(std::string& text, uint32_t max_length) {
    std::vector<char> buffer(size_t{max_length} + 1);
    const uint32_t status = read_string(buffer.data(), max_length + 1);
    // Copied as a C string, so the text stops at the first zero byte even if the stored length is
    // greater.
    text = status == kOk ? buffer.data() : "";
    return status;
}

uint32_t ChunkReader::skip(uint32_t byte_count) {
    const uint32_t status = check_read(byte_count);
    if (status == kOk) source_->seek(source_->position() + byte_count);
    return status;
}

uint64_t ChunkReader::remaining_in_chunk() const {
    if (!source_ || chunks_.empty()) return 0;
    const uint64_t position = source_->position();
    // The position can lie past the chunk's end after a failed header read; the test keeps the
    // unsigned subtraction from wrapping.
    return position < chunks_.back().end ? chunks_.back().end - position : 0;
}

uint32_t ChunkReader::skip_chunks() {
    return read_chunks(*this, [](uint32_t, uint32_t) { return kOk; });
}

uint32_t ChunkReader::get_error() { return sticky_status_; }

uint32_t ChunkReader::fail(const std::string& why) {
    // Only the first failure is recorded. If a status is already set, it is returned and the new
    // reason is dropped.
    if (!sticky_status_) {
        sticky_status_ = kReadError;
        messages_.push_back("- " + why);
    }
    return sticky_status_;
}

// ---- Load-time services ----------------------------------------------------

void ChunkReader::add_file_handle_patch(FileHandle** target, int32_t file_index) {
    // Keeps the address of the caller's pointer, not its value, so the target must stay in place
    // until the patch has been applied. A null target is ignored.
    if (target) patches_.push_back({file_index, target});
}

uint32_t ChunkReader::get_patch_count() { return static_cast<uint32_t>(patches_.size()); }

FileHandle** ChunkReader::get_patch_target(uint32_t index) {
    return index < patches_.size() ? patches_[index].target : nullptr;
}

int32_t ChunkReader::get_patch_index(uint32_t index) {
    return index < patches_.size() ? patches_[index].file_index : -1;
}

ClassRegistry* ChunkReader::get_class_registry() { return registry_; }
uint32_t ChunkReader::get_message_count() { return static_cast<uint32_t>(messages_.size()); }

const char* ChunkReader::get_message(uint32_t index) {
    // The pointer refers into messages_, so adding another message may invalidate it.
    return index < messages_.size() ? messages_[index].c_str() : nullptr;
}

// Does not touch the sticky status, so reading goes on. Null is stored as an empty message and
// still counts.
void ChunkReader::add_message(const char* text) { messages_.emplace_back(text ? text : ""); }

uint64_t ChunkReader::get_size() { return source_ ? source_->size() : 0; }
uint64_t ChunkReader::get_position() { return source_ ? source_->position() : 0; }

}  // namespace vistrada
