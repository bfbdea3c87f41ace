/*
 * Builds a chunked document in one growing byte vector and puts it on disk only when the document
 * is closed. begin_chunk appends a header with a size of zero and remembers where it starts;
 * end_chunk takes the latest start back and fills in the size. The typed writers all end in write,
 * which refuses bytes while no document is open. Callers open once, pair each begin_chunk with an
 * end_chunk, innermost first, and then close.
 */
#include "player/chunk_writer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/little_endian.h"
#include "base/whole_file.h"
#include "player/chunk_status.h"
#include "player/file_list.h"

namespace vistrada {

using namespace chunk_status;

namespace {

void put_u32_at(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    write_little_endian(bytes.data() + offset, value);
}

}  // namespace

ChunkWriter::ChunkWriter() = default;
ChunkWriter::~ChunkWriter() = default;

uint32_t ChunkWriter::open(const char* path, const char* magic, uint32_t magic_length) {
    if (!path || !*path) return kNotOpen;
    const uint32_t status = open_memory(magic, magic_length);
    // The path is stored after open_memory, which clears it. When a document is already open, the
    // call fails before this and that document keeps its own path.
    if (status == kOk) path_ = path;
    return status;
}

uint32_t ChunkWriter::open_memory(const char* magic, uint32_t magic_length) {
    if (open_) return kNotOpen;
    open_ = true;
    path_.clear();
    // The magic goes in as raw bytes without a length or terminator, and chunk offsets count from
    // its first byte.
    bytes_.assign(magic, magic + magic_length);
    open_chunks_.clear();
    return kOk;
}

uint32_t ChunkWriter::close() {
    // With a chunk still open its size field would be zero on disk, so closing is refused. The
    // writer stays open, and the caller can end the chunk and close again.
    if (!open_ || !open_chunks_.empty()) return kNotOpen;
    // The document counts as closed even if the file write below fails. Its bytes stay readable
    // through data() until the next open.
    open_ = false;
    if (path_.empty()) return kOk;
    std::string error;
    return write_whole_file(path_, bytes_, error) == WriteFailure::kNone ? kOk : kReadError;
}

uint32_t ChunkWriter::begin_chunk(uint32_t id, uint32_t version) {
    if (!open_) return kNotOpen;
    // Must come before the header is appended: end_chunk uses this offset to find the size field
    // and to measure the chunk.
    open_chunks_.push_back(bytes_.size());
    write_u32(id);
    write_u32(version);
    write_u32(0);  // the size, patched by end_chunk
    return kOk;
}

uint32_t ChunkWriter::end_chunk() {
    if (!open_ || open_chunks_.empty()) return kNotOpen;
    const size_t start = open_chunks_.back();
    open_chunks_.pop_back();
    // The size covers header, data and nested chunks. After a 14-byte magic, a chunk holding one
    // u32 starts at 14 and ends at 30, so 16 is written at offset 22.
    const size_t size = bytes_.size() - start;
    if (size > UINT32_MAX) return kReadError;
    put_u32_at(bytes_, start + 8, static_cast<uint32_t>(size));
    return kOk;
}

uint32_t ChunkWriter::write(const void* data, uint32_t byte_count) {
    if (!open_) return kNotOpen;
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + byte_count);
    return kOk;
}

uint32_t ChunkWriter::write_string(const char* text) {
    return write_string(std::string_view(text ? text : ""), UINT16_MAX);
}

uint32_t ChunkWriter::write_string(std::string_view text, uint32_t max_length) {
    // Limits count bytes: a 300-byte name with a maximum of 255 is stored as length 255 and its
    // first 255 bytes. The UINT16_MAX bound keeps the cast to the 16-bit length lossless.
    const size_t length = std::min({text.size(), size_t{max_length}, size_t{UINT16_MAX}});
    uint32_t status = write_u16(static_cast<uint16_t>(length));
    if (status == kOk && length) status = write(text.data(), static_cast<uint32_t>(length));
    return status;
}

uint32_t ChunkWriter::write_u8(uint8_t value) { return write(&value, 1); }

uint32_t ChunkWriter::write_u16(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return write(bytes, 2);
}

uint32_t ChunkWriter::write_u32(uint32_t value) {
    uint8_t bytes[4];
    write_little_endian(bytes, value);
    return write(bytes, 4);
}

uint32_t ChunkWriter::write_i32(int32_t value) { return write_u32(static_cast<uint32_t>(value)); }
uint32_t ChunkWriter::write_f32(float value) { return write_u32(std::bit_cast<uint32_t>(value)); }

uint32_t ChunkWriter::write_floats(const float* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (const uint32_t status = write_f32(values[i]); status != kOk) return status;
    return kOk;
}

int32_t ChunkWriter::get_file_index(const FileHandle* handle) const {
    if (!handle || !file_list_) return -1;
    return file_list_->index_of(handle);
}

}  // namespace vistrada
