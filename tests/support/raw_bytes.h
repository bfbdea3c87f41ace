// Hand-made byte strings for documents the writer would never produce.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrada::testing {

class RawBytes {
public:
    RawBytes& text(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    RawBytes& u8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    RawBytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    RawBytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    // A chunk header with an explicit size field.
    RawBytes& header(uint32_t id, uint32_t version, uint32_t size) { return u32(id).u32(version).u32(size); }
    RawBytes& magic() { return text("TOLKA|VISTRADA"); }
    std::vector<uint8_t> bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace vistrada::testing
