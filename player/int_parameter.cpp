/*
 * Keeps an integer constant with its step, range and labels, and lets a controller take over when
 * the parameter is animated. Reads return the constant or the controller's result limited to the
 * range. Writes limit the value, store it as the constant, update the key at that time if
 * animated, and finish with a change notification. Saving and loading use one chunk for the
 * numbers and one for each label.
 */
#include "player/int_parameter.h"

#include <algorithm>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/controller.h"
#include "player/gizmo.h"
#include "player/key_math.h"
#include "player/value_key.h"

namespace vistrada {

using namespace chunk_status;

IntParameter::IntParameter() : IntParameter(nullptr, 0, "", 0, 0) {}

IntParameter::IntParameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code, int32_t value,
                           int32_t min, int32_t max, int32_t increment, bool animatable)
    : Parameter(gizmo, id, name, style_code, kControllerInt, animatable), value_(value), increment_(increment) {
    // Going through set_min_max derives the clamp state along with the range; the default 0 and 0
    // are equal, so they mean no range.
    set_min_max(min, max);
}

DataObject* IntParameter::create_child(DataObject* parent) {
    // A parent that is not a Gizmo casts to null, so the child is made with a null gizmo. Labels
    // are no constructor argument and are copied afterwards.
    auto* made = new IntParameter(dynamic_cast<Gizmo*>(parent), get_id(), get_name(), get_style_code(), value_,
                                  min_, max_, increment_);
    made->labels_ = labels_;
    return made;
}

void IntParameter::copy(DataObject* other) {
    auto* from = dynamic_cast<IntParameter*>(other);
    if (!from || from == this) return;
    copy_common(from);
    value_ = from->value_;
    increment_ = from->increment_;
    min_ = from->min_;
    max_ = from->max_;
    labels_ = from->labels_;
}

uint32_t IntParameter::save(ChunkWriter* writer) {
    save_common(writer, true);
    writer->begin_chunk(kValueChunk, 1);
    // The order must match the one in load, which recovers the four fields by position alone.
    for (int32_t field : {value_, increment_, min_, max_}) writer->write_i32(field);
    writer->end_chunk();
    for (const auto& [value, text] : labels_) {
        writer->begin_chunk(kLabelChunk, 1);
        writer->write_string(text, kMaxLabelLength);
        writer->write_i32(value);
        writer->end_chunk();
    }
    return kOk;
}

// The constructor's labels are replaced by the stored ones.
uint32_t IntParameter::load(ChunkReader* reader) {
    // Set by the first label chunk, so that only this one drops the existing labels and later ones
    // append. Data without label chunks keeps the constructor's labels.
    bool labels_cleared = false;
    return read_chunks(*reader, [&](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        if (id == kCommonChunk) return load_common(reader, true);
        if (id == kValueChunk) {
            uint32_t status = kOk;
            // After a failed read the remaining fields keep their old values, while those before
            // it have already been replaced.
            for (int32_t* field : {&value_, &increment_, &min_, &max_})
                if (status == kOk) status = reader->read_i32(*field);
            return status;
        }
        if (id == kLabelChunk) {
            if (!labels_cleared) labels_.clear();
            labels_cleared = true;
            std::string text;
            int32_t value = 0;
            uint32_t status = reader->read_string(text, kMaxLabelLength);
            if (status == kOk) status = reader->read_i32(value);
            // A label is added only once both its text and its value have been read.
            if (status == kOk) labels_.emplace_back(value, std::move(text));
            return status;
        }
        return kOk;
    });
}

// The fraction is dropped, so 2.7 becomes 2 and 0.5 becomes 0.
void IntParameter::set_increment(float increment) { increment_ = key_math::truncate_to_int(increment); }

bool IntParameter::get_min_max(float* min, float* max) {
    *min = float(min_);
    *max = float(max_);
    // Both outputs are written even without a range; the result tells the caller whether they
    // limit anything.
    return clamps();
}

void IntParameter::set_min_max(int32_t min, int32_t max) {
    min_ = min;
    max_ = max;
    set_clamp_from_range(min != max);
}

int32_t IntParameter::get_min() { return min_; }
int32_t IntParameter::get_max() { return max_; }

int32_t IntParameter::clamp(int32_t value) const {
    // With a range of 0 to 10, 14 gives 10 and -3 gives 0. The upper limit is applied last.
    return clamps() ? std::min(std::max(value, min_), max_) : value;
}

int32_t IntParameter::get_value(int32_t time) {
    if (!uses_controller()) return value_;
    int32_t value = 0;
    get_controller()->get_int(&value, time);
    // The controller is not given the range, so its result is limited here.
    return clamp(value);
}

void IntParameter::set_value(int32_t time, int32_t value) {
    // The constant follows the write even when the parameter is animated, and the key below takes
    // the limited value from it.
    value_ = clamp(value);
    if (is_animated() && get_controller()) {
        Controller& controller = *get_controller();
        Key* key = controller.find_key(time);
        if (!key) key = controller.add_key(time);
        // The cast relies on this controller's keys being ValueKeys. They hold floats, so integers
        // beyond 2^24 in size may be rounded.
        static_cast<ValueKey*>(key)->values[0] = float(value_);
        // Runs after the new value is in the key, because tangents are worked out from key values.
        controller.update_tangents();
    }
    notify_changed(time);
}

void IntParameter::clear_labels() { labels_.clear(); }
void IntParameter::add_label(int32_t value, const char* text) { labels_.emplace_back(value, text ? text : ""); }
int IntParameter::get_label_count() { return static_cast<int>(labels_.size()); }

int32_t IntParameter::get_label_value(int index) {
    // An index out of range gives 0, which can also be a real label's value; check against
    // get_label_count to tell them apart.
    return index >= 0 && index < get_label_count() ? labels_[size_t(index)].first : 0;
}

const char* IntParameter::get_label_text(int index) {
    return index >= 0 && index < get_label_count() ? labels_[size_t(index)].second.c_str() : nullptr;
}

}  // namespace vistrada
