/*
 * Keeps the state common to effects, namely name, flags and an owned time segment, and gives most
 * virtual hooks defaults that do nothing or return empty values. Derived classes can build their
 * save, load and copy on the base helpers, which reach the gizmos through the virtual get_gizmo.
 * The default get_gizmo returns null and the helpers do not check for it, so a class passing a
 * nonzero count must override it for each index below that count.
 */
#include "player/effect.h"

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/gizmo.h"
#include "player/time_segment.h"

namespace vistrada {

using namespace chunk_status;

Effect::Effect(DataObject* parent) : DataObject(parent), segment_(new TimeSegment(this)) {}
Effect::~Effect() { release_object(segment_); }

// A null name is stored as empty, since a std::string cannot be assigned from a null pointer.
void Effect::set_name(const char* name) { name_ = name ? name : ""; }
const char* Effect::get_name() { return name_.c_str(); }
int Effect::get_gizmo_count() { return 0; }
Gizmo* Effect::get_gizmo(int) { return nullptr; }
void Effect::set_flags(uint32_t flags) { flags_ = flags; }
void Effect::add_flags(uint32_t flags) { flags_ |= flags; }
void Effect::del_flags(uint32_t flags) { flags_ &= ~flags; }
void Effect::toggle_flags(uint32_t flags) { flags_ ^= flags; }
uint32_t Effect::get_flags() { return flags_; }
TimeSegment* Effect::get_timesegment() { return segment_; }
SuperClassId Effect::get_super_class_id() { return super_class::kEffect; }
void Effect::set_default_file(int32_t, FileHandle*) {}
Parameter* Effect::get_default_param(int) { return nullptr; }
int Effect::param_changed(uint32_t, uint32_t, int32_t) { return 0; }
bool Effect::hit_test(Vector2) { return false; }
void Effect::initialize(uint32_t, DeviceContext*, TimeContext*) {}
void Effect::do_frame(int32_t, DeviceContext*, TimeContext*) {}
Box2 Effect::get_bbox() { return {}; }
Matrix2D Effect::get_transform() { return {}; }

uint32_t Effect::save_base(ChunkWriter* writer) {
    writer->write_string(name_, kMaxNameLength);
    writer->write_u32(flags_);
    return segment_->save(writer);
}

// Reads in the order save_base writes; after a failure the later fields keep their old values.
uint32_t Effect::load_base(ChunkReader* reader) {
    uint32_t status = reader->read_string(name_, kMaxNameLength);
    if (status == kOk) status = reader->read_u32(flags_);
    if (status == kOk) status = segment_->load(reader);
    return status;
}

void Effect::copy_base(Effect* other) {
    if (!other || other == this) return;
    name_ = other->name_;
    flags_ = other->flags_;
    // Copies into this effect's own segment, so the two effects share none; layer_ stays as it is.
    segment_->copy(other->segment_);
}

namespace {

constexpr uint32_t kBaseChunk = 0x1000;
constexpr uint32_t kFirstGizmoChunk = 0x2000;
constexpr uint32_t kGizmoChunkStep = 0x1000;

}  // namespace

uint32_t Effect::save_base_and_gizmos(ChunkWriter* writer, int gizmo_count) {
    writer->begin_chunk(kBaseChunk, 1);
    save_base(writer);
    uint32_t status = writer->end_chunk();
    for (int i = 0; i < gizmo_count && status == kOk; ++i) {
        // Gizmo 0 goes to chunk 0x2000, gizmo 2 to 0x4000.
        writer->begin_chunk(kFirstGizmoChunk + uint32_t(i) * kGizmoChunkStep, 1);
        get_gizmo(i)->save(writer);
        status = writer->end_chunk();
    }
    return status;
}

uint32_t Effect::load_base_and_gizmos(ChunkReader* reader, int gizmo_count) {
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        if (id == kBaseChunk) return load_base(reader);
        // The lower bound is tested first because the unsigned subtraction would wrap. 0x2800
        // leaves a remainder of 0x800 and is ignored; 0x4000 gives index 2, which is skipped below
        // when gizmo_count is 2.
        if (id < kFirstGizmoChunk || (id - kFirstGizmoChunk) % kGizmoChunkStep != 0) return kOk;
        const uint32_t index = (id - kFirstGizmoChunk) / kGizmoChunkStep;
        if (index >= uint32_t(gizmo_count)) return kOk;
        return get_gizmo(int(index))->load(reader);
    });
}

void Effect::copy_base_and_gizmos(Effect* other, int gizmo_count) {
    if (!other || other == this) return;
    copy_base(other);
    for (int i = 0; i < gizmo_count; ++i) get_gizmo(i)->copy(other->get_gizmo(i));
}

}  // namespace vistrada
