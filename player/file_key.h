// A key of a file controller: which file is shown from its time on, and how
// the file's own time runs.
#pragma once

#include <cstdint>

#include "player/key.h"

namespace vistrada {

class FileHandle;

class FileKey : public Key {
public:
    explicit FileKey(DataObject* parent = nullptr, int32_t time = 0);

    PluginObject* create() override { return new FileKey(); }
    DataObject* create_child(DataObject* parent) override { return new FileKey(parent); }
    void copy(DataObject* other) override;
    // Version byte 2; time (i32); flags (u8); time offset (i32); time scale
    // (float); file-list index (i32, -1 = none), patched at the end of the
    // document load.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    FileHandle* file = nullptr;
    int32_t time_offset = 0;
    float time_scale = 1.0f;
};

}  // namespace vistrada
