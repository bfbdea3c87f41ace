// The base interface of every effect class.
//
// An effect owns its name, flags and time segment; classes add gizmos with
// their parameters. Per frame the layer walk calls `do_frame` with the time
// relative to the effect's segment; the effect evaluates its parameters and
// draws.
#pragma once

#include <cstdint>
#include <string>

#include "player/geometry2d.h"
#include "player/plugin_class.h"

namespace vistrada {

class DeviceContext;
class FileHandle;
class Gizmo;
class Layer;
class Parameter;
class TimeContext;
class TimeSegment;

// What `get_default_param` is asked for: the handle an editor manipulates.
enum DefaultParamKind : int {
    kDefaultParamPosition = 1,
    kDefaultParamRotation = 2,
    kDefaultParamScale = 3,
    kDefaultParamPivot = 4,
};

class Effect : public DataObject {
public:
    explicit Effect(DataObject* parent = nullptr);
    ~Effect() override;

    // ---- In slot order, after save (14) and load (15) ----
    virtual void set_name(const char* name);
    virtual const char* get_name();
    virtual int get_gizmo_count();
    virtual Gizmo* get_gizmo(int index);
    virtual void set_flags(uint32_t flags);
    virtual void add_flags(uint32_t flags);
    virtual void del_flags(uint32_t flags);
    virtual void toggle_flags(uint32_t flags);
    virtual uint32_t get_flags();
    virtual TimeSegment* get_timesegment();
    virtual SuperClassId get_super_class_id();
    virtual ClassId get_class_id() = 0;
    virtual const char* get_class_name() = 0;
    virtual void set_default_file(int32_t time, FileHandle* handle);
    virtual Parameter* get_default_param(int kind);
    virtual int param_changed(uint32_t gizmo_id, uint32_t parameter_id, int32_t time);
    virtual bool hit_test(Vector2 point);
    virtual void initialize(uint32_t reason, DeviceContext* devices, TimeContext* time);
    virtual void do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context);
    virtual Box2 get_bbox();
    virtual Matrix2D get_transform();

    // Not in the slot table: the layer that holds the effect.
    Layer* get_layer() const { return layer_; }
    void set_layer(Layer* layer) { layer_ = layer; }

    // Base data every effect stores (the maker's effects inside a chunk
    // 0x1000 version 1): name (at most 255 characters), flags, then the time
    // segment's chunks.
    uint32_t save_base(ChunkWriter* writer);
    uint32_t load_base(ChunkReader* reader);
    // Copies name, flags and time segment; classes copy their gizmos too.
    void copy_base(Effect* other);

    // The chunk layout the effects of this framework share: the base in chunk
    // 0x1000, then gizmo i (from get_gizmo) in chunk 0x2000 + i * 0x1000, all
    // version 1. Loading skips chunks of other versions and unknown ids.
    uint32_t save_base_and_gizmos(ChunkWriter* writer, int gizmo_count);
    uint32_t load_base_and_gizmos(ChunkReader* reader, int gizmo_count);
    // copy_base, then each gizmo from the same gizmo of `other`.
    void copy_base_and_gizmos(Effect* other, int gizmo_count);

    static constexpr uint32_t kMaxNameLength = 255;

private:
    std::string name_;
    uint32_t flags_ = 0;
    TimeSegment* segment_;
    Layer* layer_ = nullptr;
};

}  // namespace vistrada
