// Little-endian integers in byte buffers: the byte order of every stored
// format the program reads and writes (documents and their chunks, scene
// streams, PE32 images, bitmaps), whatever the machine's own order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vistrada {

template <typename T>
T read_little_endian(const uint8_t* bytes) {
    static_assert(std::is_integral_v<T>);
    std::make_unsigned_t<T> value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    return static_cast<T>(value);
}

template <typename T>
void write_little_endian(uint8_t* bytes, T value) {
    static_assert(std::is_integral_v<T>);
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace vistrada
