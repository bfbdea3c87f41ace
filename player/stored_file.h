// The chunks of an importable that keeps its source file in the document
// (pictures, videos), each version 1: 0x1000 the file name (at most 255
// characters), 0x2000 whether the import succeeded (one byte), then, only
// when it did, 0x3000 the file's bytes after their 32-bit count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrada {

class ChunkReader;
class ChunkWriter;

namespace stored_file {

inline constexpr uint32_t kNameChunk = 0x1000;
inline constexpr uint32_t kLoadedChunk = 0x2000;
inline constexpr uint32_t kDataChunk = 0x3000;
inline constexpr uint32_t kMaxNameLength = 255;

// Writes the three chunks (the data chunk only when `loaded`); the status of
// the last chunk closed.
uint32_t save(ChunkWriter& writer, const std::string& name, bool loaded, const std::vector<uint8_t>& data);

// Where the chunks are read into, and what a refused data count does.
struct Reading {
    std::string& name;
    bool& loaded;
    std::vector<uint8_t>& data;
    // Counts above it are refused as well as counts past their chunk.
    uint32_t max_size = UINT32_MAX;
    // Reports a refused count (its value, and whether it runs past its chunk
    // rather than above max_size) and returns the status that stops loading.
    // The count comes from the file: it is checked before anything is
    // allocated.
    std::function<uint32_t(uint32_t size, bool past_chunk)> refuse;
};

// Reads the children of the open chunk (other chunks and versions skipped);
// 0, or the status that stopped it.
uint32_t load(ChunkReader& reader, const Reading& reading);

}  // namespace stored_file

}  // namespace vistrada
