/*
 * Keeps an animated parameter's keys in time order and turns them into values or a file at a tick.
 * Adding or loading keys sorts the list, computes tangents from neighbouring keys and then builds
 * the segment table from the result. Numeric reads go through that table and rebuild it first when
 * the stale flag is set, but they do not recompute tangents. File controllers skip tangents and
 * search the key list directly. Code that moves a key in time must call sort_keys, because the
 * searches and the range ends rely on the order.
 */
#include "player/controller.h"

#include <algorithm>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/file_key.h"
#include "player/key_math.h"
#include "player/value_key.h"

namespace vistrada {

using namespace chunk_status;
namespace km = key_math;

namespace {

constexpr uint32_t kHeaderChunk = 0x1000;
constexpr uint32_t kValueKeyChunk = 0x2000;
constexpr uint32_t kFileKeyChunk = 0x3000;

bool is_smooth(const ValueKey* key) { return (key->get_flags() & key_flags::kSmooth) != 0; }

}  // namespace

int channels_of(uint32_t controller_type) {
    switch (controller_type) {
    case kControllerInt:
    case kControllerFloat: return 1;
    case kControllerVector2: return 2;
    case kControllerVector3: return 3;
    case kControllerColor: return 4;
    default: return 0;
    }
}

Controller::Controller(DataObject* parent, uint32_t type)
    : DataObject(parent), channels_(channels_of(type)), type_(type) {}

Controller::~Controller() { clear_keys(); }

void Controller::clear_keys() {
    for (Key* key : keys_) release_object(key);
    keys_.clear();
}

void Controller::copy(DataObject* other) {
    auto* from = dynamic_cast<Controller*>(other);
    // The self check must come before clear_keys, which would otherwise release the very keys that
    // are about to be duplicated.
    if (!from || from == this) return;
    clear_keys();
    type_ = from->type_;
    channels_ = from->channels_;
    before_mode_ = from->before_mode_;
    after_mode_ = from->after_mode_;
    for (Key* key : from->keys_) keys_.push_back(static_cast<Key*>(key->duplicate()));
    mark_table_stale();
}

// ---- Storage ---------------------------------------------------------------

uint32_t Controller::save(ChunkWriter* writer) {
    writer->begin_chunk(kHeaderChunk, 1);
    writer->write_u8(static_cast<uint8_t>(channels_));
    writer->write_u8(static_cast<uint8_t>(type_));
    writer->write_u8(before_mode_);
    writer->write_u8(after_mode_);
    writer->end_chunk();
    for (Key* key : keys_) {
        writer->begin_chunk(is_file_controller() ? kFileKeyChunk : kValueKeyChunk, 1);
        key->save(writer);
        writer->end_chunk();
    }
    return kOk;
}

uint32_t Controller::load_header(ChunkReader* reader) {
    uint8_t fields[4] = {};
    const uint32_t status = reader->read(fields, 4);
    if (status != kOk) return status;
    // The parameter decided the type and channel count when it made this
    // controller; a document cannot change them.
    if (type_ == kControllerNone) {
        // The stored channel count in fields[0] is not used; the count follows from the type, so a
        // stored type 4 gives 3 channels.
        type_ = fields[1];
        channels_ = channels_of(type_);
    }
    before_mode_ = fields[2];
    after_mode_ = fields[3];
    return kOk;
}

uint32_t Controller::load(ChunkReader* reader) {
    const uint32_t status = read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        if (id == kHeaderChunk) return load_header(reader);
        Key* key = nullptr;
        // A controller made without a type has no channels until its header is read, so value keys
        // ahead of the header are skipped. save writes the header first for this order to hold.
        if (id == kValueKeyChunk && !is_file_controller() && channels_ > 0) {
            key = new ValueKey(this, channels_);
        } else if (id == kFileKeyChunk && is_file_controller()) {
            key = new FileKey(this);
        }
        if (!key) return kOk;
        // The key joins the list before it loads, so the controller owns and releases it even when
        // loading fails.
        keys_.push_back(key);
        return key->load(reader);
    });
    // Runs after a failed read too, so the keys that did arrive are in order and can be evaluated.
    sort_keys();
    update_tangents();
    return status;
}

// ---- Keys ------------------------------------------------------------------

int Controller::get_key_count() { return static_cast<int>(keys_.size()); }

Key* Controller::get_key(int index) {
    if (index < 0 || index >= get_key_count()) return nullptr;
    mark_table_stale();
    return keys_[size_t(index)];
}

// Gives the tangent code a key without marking the table stale. The cast checks nothing: the index
// must be in range and the controller must not be a file controller.
ValueKey* Controller::stored_value_key(int index) const { return static_cast<ValueKey*>(keys_[size_t(index)]); }

ValueKey* Controller::value_key(int index) const {
    if (is_file_controller()) return nullptr;
    mark_table_stale();
    return stored_value_key(index);
}

FileKey* Controller::file_key(int index) const {
    return is_file_controller() ? static_cast<FileKey*>(keys_[size_t(index)]) : nullptr;
}

void Controller::delete_key(int index) {
    if (Key* key = get_key(index)) {
        // Removal keeps the remaining keys in order, so no sort is needed, but the neighbours now
        // face each other and need new tangents.
        keys_.erase(keys_.begin() + index);
        release_object(key);
        update_tangents();
    }
}

Key* Controller::find_key(int32_t time) {
    for (Key* key : keys_)
        if (key->get_time() == time) {
            mark_table_stale();
            return key;
        }
    return nullptr;
}

Key* Controller::key_in_force(int32_t time) const {
    if (keys_.empty()) return nullptr;
    mark_table_stale();
    // Finds the first key later than the time; the one before it is in force. With keys at 0, 100,
    // 100 and 200, time 100 finds the key at 200 and so returns the second key at 100, whereas
    // find_key returns the first.
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), time,
                                        [](int32_t t, const Key* key) { return t < key->get_time(); });
    return after == keys_.begin() ? keys_.front() : *(after - 1);
}

Key* Controller::add_key(int32_t time) {
    Key* key;
    if (is_file_controller()) {
        auto* made = new FileKey(this, time);
        // Looked up before the new key joins the list, so that the search cannot find the new key
        // itself.
        if (auto* in_force = static_cast<FileKey*>(key_in_force(time))) {
            made->file = in_force->file;
            made->time_scale = in_force->time_scale;
        }
        key = made;
    } else {
        key = new ValueKey(this, channels_, time, type_ == kControllerInt ? key_flags::kHold : key_flags::kSmooth);
    }
    keys_.push_back(key);
    // The sort is stable and the new key was appended, so it lands after existing keys of the same
    // time and becomes the one in force there.
    sort_keys();
    update_tangents();
    // update_tangents has just cleared the flag, but the caller is likely to change the key
    // through the returned pointer.
    mark_table_stale();
    return key;
}

void Controller::set_before_mode(uint8_t mode) { before_mode_ = mode; }
void Controller::set_after_mode(uint8_t mode) { after_mode_ = mode; }
uint8_t Controller::get_before_mode() { return before_mode_; }
uint8_t Controller::get_after_mode() { return after_mode_; }

void Controller::sort_keys() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Key* a, const Key* b) { return a->get_time() < b->get_time(); });
    mark_table_stale();
}

int32_t Controller::get_first_time() { return keys_.empty() ? 0 : keys_.front()->get_time(); }
int32_t Controller::get_last_time() { return keys_.empty() ? 0 : keys_.back()->get_time(); }
uint32_t Controller::get_type() { return type_; }

void Controller::set_type(uint32_t type) {
    // The channel count alone cannot tell a file controller from one without a type, as both have
    // 0. Changing between integer and float keeps the keys, with their flags as they were.
    if ((type == kControllerFile) != is_file_controller() || channels_of(type) != channels_) clear_keys();
    type_ = type;
    channels_ = channels_of(type);
    mark_table_stale();
}

int Controller::get_channel_count() { return channels_; }

// ---- Tangents --------------------------------------------------------------

void Controller::tangent_into_next(int k, int q) {
    ValueKey* key = stored_value_key(k);
    const ValueKey* next = stored_value_key(q);
    const float factor = (1.0f - key->tension) / 2.0f;
    for (int c = 0; c < channels_; ++c)
        key->out_tangents[c] = factor * (3.0f * (next->values[c] - key->values[c]) - next->in_tangents[c]);
}

void Controller::tangent_from_previous(int p, int k) {
    const ValueKey* previous = stored_value_key(p);
    ValueKey* key = stored_value_key(k);
    const float factor = (1.0f - key->tension) / 2.0f;
    for (int c = 0; c < channels_; ++c)
        key->in_tangents[c] = factor * (3.0f * (key->values[c] - previous->values[c]) - previous->out_tangents[c]);
}

void Controller::kb_tangents(int p, int k, int q, bool wrap) {
    const ValueKey* previous = stored_value_key(p);
    ValueKey* key = stored_value_key(k);
    const ValueKey* next = stored_value_key(q);
    // In a loop a neighbour can lie across the seam: with keys at 0, 60 and 100, the key before 0
    // is the one at 60, one range length of 100 earlier. The 64-bit difference cannot overflow.
    const int64_t wrap_length = wrap ? int64_t{get_last_time()} - get_first_time() : 0;
    km::kochanek_bartels({previous->get_time(), previous->values}, {key->get_time(), key->values},
                         {next->get_time(), next->values}, wrap_length, key->tension, key->continuity, key->bias,
                         channels_, key->in_tangents, key->out_tangents);
}

void Controller::update_tangents() {
    compute_tangents();
    rebuild_table();
}

void Controller::rebuild_table() {
    // A named empty list lets both branches below be references, so keys_ is passed without a
    // copy.
    static const std::vector<Key*> no_value_keys;
    table_.build(is_file_controller() ? no_value_keys : keys_, channels_);
    table_stale_ = false;
}

// The steps read tangents that earlier steps wrote (a linear key's out-tangent
// reads its smooth neighbour's in-tangent before the last key's is known), so
// every update starts from zero tangents: the result is then the same after
// any history of edits as right after loading.
void Controller::compute_tangents() {
    const int n = get_key_count();
    if (n < 2 || is_file_controller()) return;
    for (int k = 0; k < n; ++k) {
        ValueKey* key = stored_value_key(k);
        std::fill(std::begin(key->in_tangents), std::end(key->in_tangents), 0.0f);
        std::fill(std::begin(key->out_tangents), std::end(key->out_tangents), 0.0f);
    }
    auto smooth = [this](int i) { return is_smooth(stored_value_key(i)); };

    // The general steps would treat two smooth keys unevenly: values 0 and 10 with tension 0 would
    // get tangents 15 and 7.5. Here both get 10, a straight line. This applies in the loop modes
    // too.
    if (n == 2 && smooth(0) && smooth(1)) {
        ValueKey* a = stored_value_key(0);
        ValueKey* b = stored_value_key(1);
        for (int c = 0; c < channels_; ++c) {
            const float delta = b->values[c] - a->values[c];
            a->out_tangents[c] = (1.0f - a->tension) * delta;
            b->in_tangents[c] = (1.0f - b->tension) * delta;
        }
        return;
    }
    // Inner smooth keys come first because they need only their neighbours' times and values,
    // while the later steps read the tangents set here.
    for (int k = 1; k + 1 < n; ++k)
        if (smooth(k)) kb_tangents(k - 1, k, k + 1, false);
    for (int k = 0; k + 1 < n; ++k)
        if (!smooth(k) && smooth(k + 1)) tangent_into_next(k, k + 1);
    if (smooth(0)) {
        // When looping, the last key stands at the same seam as the first, so the neighbour before
        // key 0 is n - 2. With four keys that is 2, and the last key likewise takes key 1 as its
        // next.
        if (before_mode_ == km::kLoop) {
            kb_tangents(n - 2, 0, 1, true);
        } else {
            tangent_into_next(0, 1);
        }
    }
    // Must follow the first key's step, since key 1 may read key 0's out-tangent.
    for (int k = 1; k < n; ++k)
        if (!smooth(k) && smooth(k - 1)) tangent_from_previous(k - 1, k);
    if (smooth(n - 1)) {
        if (after_mode_ == km::kLoop) {
            kb_tangents(n - 2, n - 1, 1, true);
        } else {
            tangent_from_previous(n - 2, n - 1);
        }
    }
}

// ---- Evaluation ------------------------------------------------------------

void Controller::get_value(float* values, int32_t time) {
    // A file controller has 0 channels, so this writes nothing and the caller's buffer keeps its
    // contents.
    if (is_file_controller()) return std::fill(values, values + channels_, 0.0f);
    if (table_stale_) rebuild_table();
    table_.value_at(values, time, before_mode_, after_mode_);
}

// The typed getters evaluate in place rather than through the slot.
void Controller::get_color(float* rgba, int32_t time) { Controller::get_value(rgba, time); }
void Controller::get_vector3(float* xyz, int32_t time) { Controller::get_value(xyz, time); }
void Controller::get_vector2(float* xy, int32_t time) { Controller::get_value(xy, time); }
void Controller::get_float(float* value, int32_t time) { Controller::get_value(value, time); }

void Controller::get_int(int32_t* value, int32_t time) {
    // get_value writes every channel, so the buffer has room for the maximum; the zeros give 0
    // when there is no channel.
    float result[ValueKey::kMaxChannels] = {};
    Controller::get_value(result, time);
    *value = km::truncate_to_int(result[0]);
}

void Controller::get_file(FileHandle** file, int32_t* local_time, int32_t time) {
    *file = nullptr;
    *local_time = 0;
    const int n = get_key_count();
    if (n == 0 || !is_file_controller()) return;

    // Held in 64 bits for the wrapping, which is why the search is repeated below rather than left
    // to key_in_force with its 32-bit time.
    int64_t t = time;
    const int64_t first = keys_.front()->get_time();
    const int64_t last = keys_.back()->get_time();
    // Keys that all share one time leave no range to repeat, so wrapping is skipped.
    if (t < first && km::wraps(before_mode_) && last > first) t = km::wrap_before(t, first, last);
    if (t >= last && km::wraps(after_mode_) && last > first) t = km::wrap_after(t, first, last);
    // The key in force: the last key at or before t, the first before it.
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), t,
                                        [](int64_t time_, const Key* k) { return time_ < k->get_time(); });
    // For a key at 100 with offset 20 and scale 2, t = 150 gives a local time of 2 * (150 + 20 -
    // 100) = 140. Ahead of the first key the local time can be negative.
    const auto* key = static_cast<const FileKey*>(after == keys_.begin() ? keys_.front() : *(after - 1));
    *file = key->file;
    *local_time = km::truncate_to_int(double(key->time_scale * float(t + key->time_offset - key->get_time())));
}

}  // namespace vistrada
