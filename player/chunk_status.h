// Status codes of the chunk reader and of every load operation.
#pragma once

#include <cstdint>

namespace vistrada::chunk_status {

inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kEndOfChunk = 1;  // no more chunks in the enclosing chunk
inline constexpr uint32_t kEndOfData = 2;
inline constexpr uint32_t kNotOpen = 3;  // not open, no chunk open, or bad state
inline constexpr uint32_t kReadError = 5;
inline constexpr uint32_t kWrongFormat = 6;

// A loader's chunk loop ends successfully on 0 or 1; anything else fails.
inline constexpr bool is_failure(uint32_t status) { return status != kOk && status != kEndOfChunk; }

}  // namespace vistrada::chunk_status
