// The plain key: a time in ticks and a flags word. Time segments use it as
// is; value keys and file keys add their own data.
#pragma once

#include <cstdint>

#include "player/plugin_class.h"

namespace vistrada {

namespace key_flags {
inline constexpr uint32_t kSelected = 0x1;  // editor selection mark, never saved
inline constexpr uint32_t kLinear = 0x2;
inline constexpr uint32_t kSmooth = 0x4;
inline constexpr uint32_t kHold = 0x8;
inline constexpr uint32_t kFile = 0x10;
}  // namespace key_flags

class Key : public DataObject {
public:
    explicit Key(DataObject* parent = nullptr, int32_t time = 0, uint32_t flags = 0)
        : DataObject(parent), time_(time), flags_(flags) {}

    PluginObject* create() override { return new Key(); }
    DataObject* create_child(DataObject* parent) override { return new Key(parent); }
    void copy(DataObject* other) override;

    // Key data inside its chunk: version byte 2, time i32, flags byte. A
    // version-1 key has a count byte and that many 32-bit values after the
    // version byte, which are skipped.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    int32_t get_time() const { return time_; }
    void set_time(int32_t time) { time_ = time; }
    uint32_t get_flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }

private:
    int32_t time_;
    uint32_t flags_;
};

}  // namespace vistrada
