// When a layer or an effect is active: an offset and on/off key pairs.
#pragma once

#include <cstdint>
#include <vector>

#include "player/key.h"

namespace vistrada {

class TimeSegment : public DataObject {
public:
    explicit TimeSegment(DataObject* parent = nullptr);
    ~TimeSegment() override;

    PluginObject* create() override { return new TimeSegment(); }
    DataObject* create_child(DataObject* parent) override { return new TimeSegment(parent); }
    void copy(DataObject* other) override;
    // Chunks: 0x1000 version 2 offset; 0x2000 version 2 one key per chunk.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // ---- In slot order ----
    virtual int32_t get_offset();
    virtual void set_offset(int32_t offset);
    virtual int get_key_count();
    virtual Key* get_key(int index);
    virtual void delete_key(int index);
    virtual int32_t get_key_time(int index);  // key time + offset
    virtual void set_key_time(int index, int32_t absolute_time);
    virtual Key* find_key(int32_t absolute_time);
    virtual Key* add_key(int32_t absolute_time);
    virtual void sort_keys();
    // Active at t exactly when, for some even i with a key i + 1,
    // key[i].time <= t - offset < key[i + 1].time. An odd last key is ignored.
    virtual bool is_active(int32_t time);

private:
    void clear_keys();

    int32_t offset_ = 0;
    std::vector<Key*> keys_;
};

}  // namespace vistrada
