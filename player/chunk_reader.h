// Reading the chunked document container.
//
// A document is the magic "TOLKA|VISTRADA" followed by chunks; a chunk is
// id (u32), version (u32), size (u32, including the 12-byte header) and its
// data, which may hold nested chunks. All integers are little-endian.
//
// `ChunkReader` reads a file, `MemoryChunkReader` a block of memory. Both
// carry three load-time services: the class registry, the file-handle patches
// resolved at the end of a document load, and the load's error messages.
//
// Documents come from outside, so the reader refuses anything that would make
// a loader read outside a chunk: a chunk smaller than its header, a chunk that
// runs past its parent or the data, nesting deeper than kMaxChunkDepth, a read
// past the end of the open chunk, a string longer than its buffer. Each of
// these sets the sticky status 5 and leaves a message that says where.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/chunk_status.h"

namespace vistrada {

class ClassRegistry;
class FileHandle;

class ChunkReader {
public:
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kMaxChunkDepth = 64;

    explicit ChunkReader(ClassRegistry* registry = nullptr);
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // ---- The reader interface, in slot order ----
    virtual ~ChunkReader();
    virtual uint32_t open(const char* path, const char* magic, uint32_t magic_length);
    virtual uint32_t close();
    virtual uint32_t open_chunk();
    virtual uint32_t get_chunk_id();
    virtual uint32_t get_chunk_version();
    virtual uint32_t get_chunk_size();  // data size, without the header
    virtual uint32_t get_chunk_depth();
    virtual uint32_t close_chunk();
    virtual uint32_t close_top_chunk();
    virtual uint32_t read(void* buffer, uint32_t byte_count);
    // Reads a 16-bit length and that many bytes, then a terminating zero. The
    // buffer holds `capacity` bytes; a longer text is a read error.
    virtual uint32_t read_string(char* buffer, uint32_t capacity);
    virtual uint32_t get_error();
    virtual void add_file_handle_patch(FileHandle** target, int32_t file_index);
    virtual uint32_t get_patch_count();
    virtual FileHandle** get_patch_target(uint32_t index);
    virtual int32_t get_patch_index(uint32_t index);
    virtual ClassRegistry* get_class_registry();
    virtual uint32_t get_message_count();
    virtual const char* get_message(uint32_t index);
    virtual void add_message(const char* text);
    virtual uint64_t get_size();
    virtual uint64_t get_position();

    // ---- Conveniences for loaders (not part of the slot table) ----
    uint32_t read_u8(uint8_t& value);
    uint32_t read_u16(uint16_t& value);
    uint32_t read_u32(uint32_t& value);
    uint32_t read_i32(int32_t& value);
    uint32_t read_f32(float& value);
    uint32_t read_floats(float* values, uint32_t count);
    // A stored string of at most `max_length` characters.
    uint32_t read_string(std::string& text, uint32_t max_length);
    // Skips bytes inside the open chunk.
    uint32_t skip(uint32_t byte_count);
    // Bytes left in the innermost open chunk (0 when none is open).
    uint64_t remaining_in_chunk() const;
    // Opens and closes every child chunk of the current chunk without reading
    // it: the loop of a loader that knows none of its children.
    uint32_t skip_chunks();

    // The byte source underneath: a file or a memory block.
    class Source;

protected:
    uint32_t open_source(std::unique_ptr<Source> source, const char* magic, uint32_t magic_length);
    // Sets the sticky status to 5 and records why.
    uint32_t fail(const std::string& why);

private:
    struct OpenChunk {
        uint32_t id;
        uint32_t version;
        uint32_t data_size;
        uint64_t end;
        uint32_t reserved;  // always 0
    };
    struct Patch {
        int32_t file_index;
        FileHandle** target;
    };

    uint32_t check_read(uint32_t byte_count);
    uint32_t read_raw(void* buffer, uint32_t byte_count);

    std::unique_ptr<Source> source_;
    std::vector<OpenChunk> chunks_;
    uint32_t sticky_status_ = 0;
    ClassRegistry* registry_;
    std::vector<Patch> patches_;
    std::vector<std::string> messages_;
};

// The loop every loader runs over the children of the current chunk:
// `read_chunk(id, version)` reads a child it knows and returns a status
// (children it does not know are skipped by returning 0); every child is
// closed after. Ends with 0 when the enclosing chunk has no more children,
// else with the status that stopped it.
template <typename ReadChunk>
uint32_t read_chunks(ChunkReader& reader, ReadChunk&& read_chunk) {
    using namespace chunk_status;
    uint32_t status;
    while ((status = reader.open_chunk()) == kOk) {
        const uint32_t result = read_chunk(reader.get_chunk_id(), reader.get_chunk_version());
        if (is_failure(result)) return result;
        if ((status = reader.close_chunk()) != kOk) return status;
    }
    return status == kEndOfChunk ? kOk : status;
}

class MemoryChunkReader : public ChunkReader {
public:
    using ChunkReader::ChunkReader;

    // Opens a block that stays owned by the caller and must outlive the reads.
    virtual uint32_t open_memory(const void* data, uint64_t size, const char* magic,
                                 uint32_t magic_length);
};

}  // namespace vistrada
