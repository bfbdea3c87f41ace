// The keys of an animated parameter and their evaluation at a tick.
//
// Numeric controllers (integer, float, 2-D and 3-D vector, colour) hold
// value keys and interpolate them: held, linear, or as Kochanek-Bartels
// Hermite splines with ease. File controllers hold file keys and pick the
// key in force. Before the first and after the last key the loop modes hold
// the end value or repeat the key range.
//
// Numeric values are read from a segment table built from the keys. Every
// operation that changes the keys or hands one out (so that its caller may
// change it) has the table rebuilt before the next evaluation; a key pointer
// kept across an evaluation and changed afterwards needs `update_tangents`,
// as its neighbours' tangents do anyway.
#pragma once

#include <cstdint>
#include <vector>

#include "player/key.h"
#include "player/segment_table.h"

namespace vistrada {

class FileHandle;
class FileKey;
class ValueKey;

enum ControllerType : uint32_t {
    kControllerNone = 0,
    kControllerInt = 1,
    kControllerFloat = 2,
    kControllerVector2 = 3,
    kControllerVector3 = 4,
    kControllerColor = 5,
    kControllerFile = 6,
};

// Channels of a controller type: 0 for types 0 and 6, 1 for 1 and 2, then
// 2, 3 and 4 for types 3, 4 and 5.
int channels_of(uint32_t controller_type);

class Controller : public DataObject {
public:
    explicit Controller(DataObject* parent = nullptr, uint32_t type = kControllerNone);
    ~Controller() override;

    PluginObject* create() override { return new Controller(nullptr, type_); }
    DataObject* create_child(DataObject* parent) override { return new Controller(parent, type_); }
    void copy(DataObject* other) override;
    // Chunk 0x1000 version 1: channel count, type, before-mode, after-mode
    // (one byte each); then one chunk per key: 0x2000 version 1 for value
    // keys, 0x3000 version 1 for file keys. Loading sorts the keys and
    // computes the tangents. Keys of the wrong kind for this controller's
    // type are skipped, and a stored type that disagrees with the
    // parameter's is ignored.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // ---- In slot order ----
    virtual int get_key_count();
    virtual Key* get_key(int index);
    virtual void delete_key(int index);
    virtual Key* find_key(int32_t time);
    // A new key at that time: a file key copying the file and time scale of
    // the key in force, or a value key (hold for integer controllers, smooth
    // otherwise). Sorts and recomputes the tangents.
    virtual Key* add_key(int32_t time);
    virtual void set_before_mode(uint8_t mode);
    virtual void set_after_mode(uint8_t mode);
    virtual uint8_t get_before_mode();
    virtual uint8_t get_after_mode();
    virtual void sort_keys();
    virtual void update_tangents();
    virtual void get_file(FileHandle** file, int32_t* local_time, int32_t time);
    virtual void get_color(float* rgba, int32_t time);
    virtual void get_vector3(float* xyz, int32_t time);
    virtual void get_vector2(float* xy, int32_t time);
    virtual void get_float(float* value, int32_t time);
    virtual void get_int(int32_t* value, int32_t time);
    // Values of every channel at a tick; allocates nothing once the table is
    // up to date.
    virtual void get_value(float* values, int32_t time);
    virtual int32_t get_first_time();
    virtual int32_t get_last_time();
    virtual uint32_t get_type();
    // Changing between file and value types, or the channel count, drops the
    // keys: they no longer fit.
    virtual void set_type(uint32_t type);
    virtual int get_channel_count();

    // Not in the slot table.
    bool is_file_controller() const { return type_ == kControllerFile; }
    ValueKey* value_key(int index) const;
    FileKey* file_key(int index) const;
    // The key in force at t: the last key at or before t, or the first key
    // when t is before it (no wrapping). Null without keys.
    Key* key_in_force(int32_t time) const;

private:
    ValueKey* stored_value_key(int index) const;
    void mark_table_stale() const { table_stale_ = true; }
    void rebuild_table();
    void compute_tangents();
    void clear_keys();
    uint32_t load_header(ChunkReader* reader);
    void tangent_into_next(int k, int q);     // k not smooth, q smooth: k's out-tangent
    void tangent_from_previous(int p, int k);  // p smooth, k not smooth: k's in-tangent
    void kb_tangents(int p, int k, int q, bool wrap);

    std::vector<Key*> keys_;
    uint8_t before_mode_ = 1;
    uint8_t after_mode_ = 1;
    int channels_;
    uint32_t type_;
    SegmentTable table_;
    mutable bool table_stale_ = true;
};

}  // namespace vistrada
