/*
 * Copies numeric animation keys and moves them through a chunk stream. save and load walk the same
 * field sequence, so a change to one needs the same change in the other. The version byte comes
 * first because load uses it to decide whether to go on and whether the trailing floats may be
 * absent.
 */
#include "player/value_key.h"

#include <algorithm>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"

namespace vistrada {

using namespace chunk_status;

namespace {
constexpr uint8_t kKeyVersion = 2;
constexpr uint32_t kFiveFloats = 5 * 4;
}  // namespace

// ---- ValueKey --------------------------------------------------------------

ValueKey::ValueKey(DataObject* parent, int channels, int32_t time, uint32_t flags)
    : Key(parent, time, flags), channels_(std::clamp(channels, 0, kMaxChannels)) {}

void ValueKey::copy(DataObject* other) {
    auto* key = dynamic_cast<ValueKey*>(other);
    // A null pointer or another kind of key fails the cast and leaves this key unchanged.
    if (!key || key == this) return;
    Key::copy(key);
    channels_ = key->channels_;
    std::copy(std::begin(key->values), std::end(key->values), values);
    std::copy(std::begin(key->in_tangents), std::end(key->in_tangents), in_tangents);
    std::copy(std::begin(key->out_tangents), std::end(key->out_tangents), out_tangents);
    ease_in = key->ease_in;
    ease_out = key->ease_out;
    tension = key->tension;
    continuity = key->continuity;
    bias = key->bias;
}

uint32_t ValueKey::save(ChunkWriter* writer) {
    writer->write_u8(kKeyVersion);
    writer->write_u8(static_cast<uint8_t>(channels_));
    writer->write_floats(values, static_cast<uint32_t>(channels_));
    writer->write_i32(get_time());
    // Selection is masked out before storing, and the cast to one byte drops any flag above bit 7.
    writer->write_u8(static_cast<uint8_t>(get_flags() & ~key_flags::kSelected));
    for (float value : {ease_in, ease_out, tension, continuity, bias}) writer->write_f32(value);
    return kOk;
}

// A stored value count larger than the key's channel count reads the extra
// values and drops them; a smaller one leaves the remaining channels at 0.
uint32_t ValueKey::load(ChunkReader* reader) {
    uint8_t version = 0;
    uint32_t status = reader->read_u8(version);
    // The status is still kOk for a newer version, so the caller sees success with the rest of the
    // key unread.
    if (status != kOk || version > kKeyVersion) return status;  // a newer key keeps its defaults

    uint8_t count = 0;
    if ((status = reader->read_u8(count)) != kOk) return status;
    // Every stored value must be consumed because the time follows directly: with a count of 3 and
    // one channel, two floats are read only to reach it.
    for (int i = 0; i < count; ++i) {
        float value = 0.0f;
        if ((status = reader->read_f32(value)) != kOk) return status;
        if (i < channels_) values[i] = value;
    }
    int32_t time = 0;
    uint8_t flags = 0;
    if ((status = reader->read_i32(time)) != kOk) return status;
    if ((status = reader->read_u8(flags)) != kOk) return status;
    set_time(time);
    set_flags(flags);
    // Keys of the first version may end before the ease and spline values.
    if (version < kKeyVersion && reader->remaining_in_chunk() < kFiveFloats) return kOk;
    // A version 2 key gets here even with fewer than 20 bytes left. If a read fails, the time,
    // flags and earlier floats have already been replaced.
    for (float* value : {&ease_in, &ease_out, &tension, &continuity, &bias})
        if ((status = reader->read_f32(*value)) != kOk) return status;
    return kOk;
}

}  // namespace vistrada
