// Writing the chunked document container: the save side of every class.
//
// The writer builds the whole document in memory, patching each chunk's size
// when the chunk ends, and writes the file on `close` (to a temporary file
// renamed over the target, so a failed save never destroys the old file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrada {

class FileHandle;
class FileList;

class ChunkWriter {
public:
    ChunkWriter();
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // ---- The writer interface, in slot order ----
    virtual ~ChunkWriter();
    virtual uint32_t open(const char* path, const char* magic, uint32_t magic_length);
    virtual uint32_t close();
    virtual uint32_t begin_chunk(uint32_t id, uint32_t version);
    virtual uint32_t end_chunk();
    virtual uint32_t write(const void* data, uint32_t byte_count);
    virtual uint32_t write_string(const char* text);  // at most 65535 bytes are kept

    // ---- Conveniences (not part of the slot table) ----
    // Starts a document in memory only; `data` then holds the bytes.
    uint32_t open_memory(const char* magic, uint32_t magic_length);
    const std::vector<uint8_t>& data() const { return bytes_; }
    uint32_t get_chunk_depth() const { return static_cast<uint32_t>(open_chunks_.size()); }

    uint32_t write_u8(uint8_t value);
    uint32_t write_u16(uint16_t value);
    uint32_t write_u32(uint32_t value);
    uint32_t write_i32(int32_t value);
    uint32_t write_f32(float value);
    uint32_t write_floats(const float* values, uint32_t count);
    // A text cut to at most max_length bytes (names: 255).
    uint32_t write_string(std::string_view text, uint32_t max_length);

    // File handles are stored as indices into the document's file list; the
    // document save sets the list so that savers can find the index.
    void set_file_list(FileList* list) { file_list_ = list; }
    // The handle's index in the file list, or -1 for null or unknown handles.
    int32_t get_file_index(const FileHandle* handle) const;

private:
    bool is_open() const { return open_; }

    bool open_ = false;
    std::string path_;
    std::vector<uint8_t> bytes_;
    std::vector<size_t> open_chunks_;  // offsets of the open chunks' headers
    FileList* file_list_ = nullptr;
};

}  // namespace vistrada
