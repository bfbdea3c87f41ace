/*
 * Implements the parameters made of one to four float channels as one template, with a constant
 * value, a range and an optional controller. set_value() clamps its input, keeps it as the
 * constant and, on an animated parameter, writes it to a key as well; get_value() asks the
 * controller when it is in use and falls back to the constant. The clamp flag belongs to the base
 * class and is derived from the range in set_min_max(). Save and load have to agree on the field
 * order, and the R argument decides whether increment and range are stored at all.
 */
#include "player/float_parameters.h"

#include <algorithm>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/controller.h"
#include "player/gizmo.h"
#include "player/value_key.h"

namespace vistrada {

using namespace chunk_status;

namespace {
// Maps by position: type 1 gives kControllerInt, type 2 the value after it. This holds as long as
// parameter and controller types are numbered in the same order.
constexpr uint32_t controller_type_for(uint32_t parameter_type) { return parameter_type - 1 + kControllerInt; }
}  // namespace

template <uint32_t T, int N, bool R>
FloatChannelParameter<T, N, R>::FloatChannelParameter() : FloatChannelParameter(nullptr, 0, "", 0, Values{}) {}

template <uint32_t T, int N, bool R>
FloatChannelParameter<T, N, R>::FloatChannelParameter(Gizmo* gizmo, uint32_t id, const char* name,
                                                      uint32_t style_code, const Values& value, const Values& min,
                                                      const Values& max, float increment, bool animatable)
    : Parameter(gizmo, id, name, style_code, controller_type_for(T), animatable),
      value_(value),
      increment_(increment) {
    // Goes through the setter rather than the initialiser list so that the clamp flag is set too.
    // The initial value itself is not clamped: 5 with a range of 0 to 1 stays 5.
    set_min_max(min.data(), max.data());
}

template <uint32_t T, int N, bool R>
DataObject* FloatChannelParameter<T, N, R>::create_child(DataObject* parent) {
    return new FloatChannelParameter(dynamic_cast<Gizmo*>(parent), get_id(), get_name(), get_style_code(), value_,
                                     min_, max_, increment_);
}

template <uint32_t T, int N, bool R>
void FloatChannelParameter<T, N, R>::copy(DataObject* other) {
    auto* from = dynamic_cast<FloatChannelParameter*>(other);
    if (!from || from == this) return;
    copy_common(from);
    value_ = from->value_;
    min_ = from->min_;
    max_ = from->max_;
    increment_ = from->increment_;
}

template <uint32_t T, int N, bool R>
uint32_t FloatChannelParameter<T, N, R>::save(ChunkWriter* writer) {
    save_common(writer, true);
    writer->begin_chunk(kValueChunk, 1);
    writer->write_floats(value_.data(), N);
    // Without a range, as for colours, the chunk ends after the channel values, and load() stops
    // at the same point.
    if constexpr (R) {
        writer->write_f32(increment_);
        writer->write_floats(min_.data(), N);
        writer->write_floats(max_.data(), N);
    }
    return writer->end_chunk();
}

template <uint32_t T, int N, bool R>
uint32_t FloatChannelParameter<T, N, R>::load(ChunkReader* reader) {
    return read_chunks(*reader, [this, reader](uint32_t id, uint32_t version) -> uint32_t {
        if (version != 1) return kOk;
        if (id == kCommonChunk) return load_common(reader, true);
        if (id != kValueChunk) return kOk;
        // Reads straight into the members in the order save() writes them. The first failure skips
        // the remaining reads, but fields read before it keep their new values.
        uint32_t status = reader->read_floats(value_.data(), N);
        if constexpr (R) {
            if (status == kOk) status = reader->read_f32(increment_);
            if (status == kOk) status = reader->read_floats(min_.data(), N);
            if (status == kOk) status = reader->read_floats(max_.data(), N);
        }
        return status;
    });
}

// Both arrays need room for N floats and are filled even when the result is false, which means
// that the range is not applied.
template <uint32_t T, int N, bool R>
bool FloatChannelParameter<T, N, R>::get_min_max(float* min, float* max) {
    std::copy(min_.begin(), min_.end(), min);
    std::copy(max_.begin(), max_.end(), max);
    return clamps();
}

template <uint32_t T, int N, bool R>
void FloatChannelParameter<T, N, R>::set_min_max(const float* min, const float* max) {
    std::copy(min, min + N, min_.begin());
    std::copy(max, max + N, max_.begin());
    // Compares whole arrays, so one differing channel turns clamping on for all of them. With
    // minimum (0, 0) and maximum (1, 0) the second channel is then held at 0. The current value is
    // not clamped again.
    set_clamp_from_range(min_ != max_);
}

template <uint32_t T, int N, bool R>
const float* FloatChannelParameter<T, N, R>::get_min() {
    return min_.data();
}

template <uint32_t T, int N, bool R>
const float* FloatChannelParameter<T, N, R>::get_max() {
    return max_.data();
}

template <uint32_t T, int N, bool R>
void FloatChannelParameter<T, N, R>::clamp(float* values) const {
    if (!clamps()) return;
    // The maximum is applied last and wins if the bounds are reversed: 3 with minimum 5 and
    // maximum 2 becomes 5, then 2. With 0 to 10, -3 gives 0 and 12 gives 10.
    for (int c = 0; c < N; ++c) values[c] = std::min(std::max(values[c], min_[c]), max_[c]);
}

template <uint32_t T, int N, bool R>
void FloatChannelParameter<T, N, R>::get_value(int32_t time, float* out) {
    if (uses_controller()) {
        get_controller()->get_value(out, time);
        // Values between keys can leave the range even if the keys lie inside it, so the result is
        // clamped on each read. The constant below is returned as stored.
        clamp(out);
        return;
    }
    std::copy(value_.begin(), value_.end(), out);
}

template <uint32_t T, int N, bool R>
void FloatChannelParameter<T, N, R>::set_value(int32_t time, const float* value) {
    // Works on a copy because the caller's array is const; constant and key then receive the same
    // clamped numbers.
    Values clamped;
    std::copy(value, value + N, clamped.begin());
    clamp(clamped.data());
    value_ = clamped;
    if (is_animated() && get_controller()) {
        Controller& controller = *get_controller();
        Key* key = controller.find_key(time);
        if (!key) key = controller.add_key(time);
        // Valid because the constructor picked a controller type for float channels, whose keys
        // are value keys.
        auto* value_key = static_cast<ValueKey*>(key);
        std::copy(clamped.begin(), clamped.end(), value_key->values);
        // Has to follow the copy into the key, so that the tangents are computed from the new
        // values.
        controller.update_tangents();
    }
    notify_changed(time);
}

// The member bodies are visible only in this file, so each combination in use has to be
// instantiated here and declared extern in the header.
template class FloatChannelParameter<kParameterFloat, 1, true>;
template class FloatChannelParameter<kParameterVector2, 2, true>;
template class FloatChannelParameter<kParameterVector3, 3, true>;
template class FloatChannelParameter<kParameterColor, 4, false>;

}  // namespace vistrada
