/*
 * Saves a file name, a loaded flag and optionally the file's bytes as sibling chunks, and loads
 * them straight into the caller's variables through the references in Reading. Each chunk fills
 * its own variable, so loading does not depend on their order, and a chunk that is absent leaves
 * its variable as it was.
 */
#include "player/stored_file.h"

#include "player/chunk_reader.h"
#include "player/chunk_status.h"
#include "player/chunk_writer.h"

namespace vistrada::stored_file {

using namespace chunk_status;

uint32_t save(ChunkWriter& writer, const std::string& name, bool loaded, const std::vector<uint8_t>& data) {
    writer.begin_chunk(kNameChunk, 1);
    writer.write_string(name, kMaxNameLength);
    writer.end_chunk();
    writer.begin_chunk(kLoadedChunk, 1);
    writer.write_u8(loaded ? 1 : 0);
    uint32_t status = writer.end_chunk();
    if (loaded) {
        writer.begin_chunk(kDataChunk, 1);
        writer.write_u32(uint32_t(data.size()));
        writer.write(data.data(), uint32_t(data.size()));
        status = writer.end_chunk();
    }
    return status;
}

namespace {

uint32_t read_data(ChunkReader& reader, const Reading& reading) {
    uint32_t size = 0;
    if (const uint32_t status = reader.read_u32(size); status != kOk) return status;
    // The chunk's end is tested before the caller's limit, so a count that breaks both is reported
    // as past the chunk: 500 with 100 bytes left and a limit of 200 gives true.
    if (size > reader.remaining_in_chunk()) return reading.refuse(size, true);
    if (size > reading.max_size) return reading.refuse(size, false);
    reading.data.resize(size);
    return reader.read(reading.data.data(), size);
}

}  // namespace

uint32_t load(ChunkReader& reader, const Reading& reading) {
    return read_chunks(reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        switch (id) {
        case kNameChunk: return reader.read_string(reading.name, kMaxNameLength);
        case kLoadedChunk: {
            uint8_t flag = 0;
            const uint32_t status = reader.read_u8(flag);
            // Any nonzero byte counts as loaded.
            reading.loaded = flag != 0;
            return status;
        }
        // The bytes are read whatever the loaded flag says.
        case kDataChunk: return read_data(reader, reading);
        default: return kOk;
        }
    });
}

}  // namespace vistrada::stored_file
