/*
 * Copies a key's time and flags and stores them as a short record led by its own version byte.
 * Loading uses that byte to step over the extra data of the older layout, after which both layouts
 * share the same reads.
 */
#include "player/key.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"

namespace vistrada {

using namespace chunk_status;

void Key::copy(DataObject* other) {
    if (auto* key = dynamic_cast<Key*>(other)) {
        time_ = key->time_;
        flags_ = key->flags_;
    }
}

uint32_t Key::save(ChunkWriter* writer) {
    writer->write_u8(2);
    writer->write_i32(time_);
    // Only the low eight bits are stored, without the selection mark: 0x5 is written as 0x4.
    return writer->write_u8(static_cast<uint8_t>(flags_ & ~key_flags::kSelected));
}

uint32_t Key::load(ChunkReader* reader) {
    uint8_t version = 0;
    uint32_t status = reader->read_u8(version);
    if (status != kOk) return status;
    if (version == 1) {
        uint8_t skipped = 0;
        if ((status = reader->read_u8(skipped)) != kOk) return status;
        if ((status = reader->skip(uint32_t{skipped} * 4)) != kOk) return status;
    } else if (version != 2) {
        return kOk;  // an unknown key version keeps the defaults
    }
    uint8_t flags = 0;
    if ((status = reader->read_i32(time_)) != kOk) return status;
    if ((status = reader->read_u8(flags)) != kOk) return status;
    flags_ = flags;
    return kOk;
}

}  // namespace vistrada
