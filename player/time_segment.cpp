/*
 * Keeps a list of keys in time order and reads them as pairs that switch the segment on and off.
 * Keys store times relative to the offset, while callers pass and receive absolute times. The list
 * owns its keys and hands them to release_object when they go. Changes to key times end in
 * sort_keys, so an index may mean another key afterwards.
 */
#include "player/time_segment.h"

#include <algorithm>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"

namespace vistrada {

using namespace chunk_status;

namespace {
constexpr uint32_t kOffsetChunk = 0x1000;
constexpr uint32_t kKeyChunk = 0x2000;
}  // namespace

TimeSegment::TimeSegment(DataObject* parent) : DataObject(parent) {}
TimeSegment::~TimeSegment() { clear_keys(); }

void TimeSegment::clear_keys() {
    for (Key* key : keys_) release_object(key);
    keys_.clear();
}

void TimeSegment::copy(DataObject* other) {
    auto* segment = dynamic_cast<TimeSegment*>(other);
    // Copying onto itself must stop here, because clear_keys would release the very keys about to
    // be copied.
    if (!segment || segment == this) return;
    clear_keys();
    offset_ = segment->offset_;
    for (Key* key : segment->keys_) {
        auto* made = new Key(this);
        made->copy(key);
        keys_.push_back(made);
    }
}

uint32_t TimeSegment::save(ChunkWriter* writer) {
    writer->begin_chunk(kOffsetChunk, 2);
    writer->write_i32(offset_);
    writer->end_chunk();
    for (Key* key : keys_) {
        writer->begin_chunk(kKeyChunk, 2);
        key->save(writer);
        writer->end_chunk();
    }
    return kOk;
}

uint32_t TimeSegment::load(ChunkReader* reader) {
    const uint32_t status = read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1 && version != 2) return kOk;
        // Version 1 carries a second value after the offset; it is ignored.
        if (id == kOffsetChunk) return reader->read_i32(offset_);
        if (id != kKeyChunk) return kOk;
        auto* key = new Key(this);
        // Added before it is loaded, so the list owns the key even when its load fails.
        keys_.push_back(key);
        return key->load(reader);
    });
    // Runs after a failed load as well, so the keys read so far are in order.
    sort_keys();
    return status;
}

int32_t TimeSegment::get_offset() { return offset_; }
// Shifts all keys by the same amount, so their order holds and no sort is needed.
void TimeSegment::set_offset(int32_t offset) { offset_ = offset; }
int TimeSegment::get_key_count() { return static_cast<int>(keys_.size()); }

Key* TimeSegment::get_key(int index) {
    return index >= 0 && index < get_key_count() ? keys_[static_cast<size_t>(index)] : nullptr;
}

void TimeSegment::delete_key(int index) {
    if (Key* key = get_key(index)) {
        // Removed from the list first, so the list never holds a released key.
        keys_.erase(keys_.begin() + index);
        release_object(key);
    }
}

int32_t TimeSegment::get_key_time(int index) {
    Key* key = get_key(index);
    return key ? key->get_time() + offset_ : 0;
}

void TimeSegment::set_key_time(int index, int32_t absolute_time) {
    if (Key* key = get_key(index)) {
        // With an offset of 100, absolute time 250 is stored as 150.
        key->set_time(absolute_time - offset_);
        sort_keys();
    }
}

Key* TimeSegment::find_key(int32_t absolute_time) {
    for (Key* key : keys_)
        if (key->get_time() + offset_ == absolute_time) return key;
    return nullptr;
}

Key* TimeSegment::add_key(int32_t absolute_time) {
    auto* key = new Key(this, absolute_time - offset_);
    keys_.push_back(key);
    // The stable sort puts a new key after existing keys of the same time.
    sort_keys();
    return key;
}

void TimeSegment::sort_keys() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Key* a, const Key* b) { return a->get_time() < b->get_time(); });
}

// Keys 0 and 1 form the first span, 2 and 3 the next; each includes its start and excludes its
// end, and a last key without a partner is ignored. With offset 100 and keys at 10, 20 and 30,
// times 110 to 119 are active and 120 is not.
bool TimeSegment::is_active(int32_t time) {
    // Subtracting in 64 bits keeps extreme times and offsets from overflowing.
    const int64_t local = int64_t{time} - offset_;
    for (size_t i = 0; i + 1 < keys_.size(); i += 2)
        if (keys_[i]->get_time() <= local && local < keys_[i + 1]->get_time()) return true;
    return false;
}

}  // namespace vistrada
