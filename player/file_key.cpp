/*
 * Copies, stores and restores a key that refers to a file; the file pointer is stored as an index
 * and filled in only after the whole document is read.
 */
#include "player/file_key.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"

namespace vistrada {

using namespace chunk_status;

namespace {
constexpr uint8_t kKeyVersion = 2;
}  // namespace

FileKey::FileKey(DataObject* parent, int32_t time) : Key(parent, time, key_flags::kFile) {}

void FileKey::copy(DataObject* other) {
    auto* key = dynamic_cast<FileKey*>(other);
    if (!key || key == this) return;
    Key::copy(key);
    file = key->file;
    time_offset = key->time_offset;
    time_scale = key->time_scale;
}

uint32_t FileKey::save(ChunkWriter* writer) {
    writer->write_u8(kKeyVersion);
    writer->write_i32(get_time());
    // The selected bit is masked out, so a saved key comes back unselected.
    writer->write_u8(static_cast<uint8_t>(get_flags() & ~key_flags::kSelected));
    writer->write_i32(time_offset);
    writer->write_f32(time_scale);
    return writer->write_i32(writer->get_file_index(file));
}

uint32_t FileKey::load(ChunkReader* reader) {
    uint8_t version = 0;
    uint32_t status = reader->read_u8(version);
    // Another version returns kOk with the key unchanged and no patch registered.
    if (status != kOk || version != kKeyVersion) return status;  // other versions are not read

    int32_t time = 0;
    uint8_t flags = 0;
    int32_t index = -1;
    if ((status = reader->read_i32(time)) != kOk) return status;
    if ((status = reader->read_u8(flags)) != kOk) return status;
    if ((status = reader->read_i32(time_offset)) != kOk) return status;
    if ((status = reader->read_f32(time_scale)) != kOk) return status;
    if ((status = reader->read_i32(index)) != kOk) return status;
    // Time and flags are set only after all the reads succeeded.
    set_time(time);
    set_flags(flags);
    // The reader is given the address of the member, so the key must still exist when the patches
    // are resolved.
    reader->add_file_handle_patch(&file, index);
    return kOk;
}

}  // namespace vistrada
