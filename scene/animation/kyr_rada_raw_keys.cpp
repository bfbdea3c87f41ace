/*
 * Stores a value track's keys as one flat array of 32-bit words and computes every field's place
 * from the layout and key kind. Load and Add fill the array, Save writes it back word for word,
 * and the accessors reinterpret single words as floats or integers. HostKeys converts the records
 * into framework keys in the same order. EvaluateBezier relies on that order: it takes times and
 * values from the framework's keys but eases, tangents and flags from the records with the same
 * index.
 */
#include "scene/animation/kyr_rada_raw_keys.h"

#include <bit>
#include <cmath>

#include "scene/core/kyr_stream.h"

namespace vistrada {

namespace {

constexpr int32_t kTcbBytes = 5 * 4;

}  // namespace

// With three components after a 4-byte time, a plain record has 4 + 12 = 16 bytes, kind 2 has 16 +
// 20 = 36, and kind 3 has 16 + 4 + 72 = 92: a flags word and two 12-byte triples per component.
int32_t KyrRadaKeyLayout::RecordSize(int32_t key_kind) const {
    switch (key_kind) {
        case 0:
        case 1: return PlainSize();
        case 2: return PlainSize() + kTcbBytes;
        case 3: return PlainSize() + 4 + 2 * 12 * components;
        default: return 0;
    }
}

void KyrRadaRawKeys::Clear() {
    present_ = false;
    // A record size of 0 marks the size as open, so the next Add may choose another key kind.
    record_words_ = 0;
    words_.clear();
}

void KyrRadaRawKeys::Add(int32_t key_kind, const KyrRadaRawKey& key) {
    const int32_t size = layout_.RecordSize(key_kind);
    // A key of an unknown kind, or one whose record size differs from the keys already held, is
    // dropped silently. Only sizes are compared, so kinds 0 and 1 can mix.
    if (size == 0 || (record_words_ != 0 && record_words_ != size / 4)) return;
    present_ = true;
    record_words_ = size / 4;
    const size_t start = words_.size();
    // The new words are zeroed, which leaves reserved words at 0. The record pointer is taken only
    // afterwards, because growing the vector can move its storage.
    words_.resize(start + size_t(record_words_), 0);
    uint32_t* record = &words_[start];
    auto put = [&](int32_t offset, float value) { record[offset / 4] = std::bit_cast<uint32_t>(value); };
    put(0, key.time);
    for (int32_t c = 0; c < layout_.components; ++c) {
        const int32_t at = layout_.value_offset + 4 * c;
        if (layout_.integer_values)
            record[at / 4] = uint32_t(int32_t(key.values[c]));
        else
            put(at, key.values[c]);
    }
    if (key_kind == 2)
        for (int32_t i = 0; i < 5; ++i) put(layout_.PlainSize() + 4 * i, key.tcb[i]);
    if (key_kind == 3) {
        record[FlagsOffset() / 4] = uint32_t(key.flags);
        for (int32_t c = 0; c < layout_.components; ++c) {
            // Each triple's first word is reserved and is skipped. For three components with
            // values at byte 4, the flags sit at byte 16, the in triples start at 20, 32 and 44,
            // and the out triples at 56, 68 and 80.
            put(InOffset(c) + 4, key.ease_in[c]);
            put(InOffset(c) + 8, key.in_tangent[c]);
            put(OutOffset(c) + 4, key.ease_out[c]);
            put(OutOffset(c) + 8, key.out_tangent[c]);
        }
    }
}

// ---- Stream ----------------------------------------------------------------

void KyrRadaRawKeys::Load(KyrStream& stream, int32_t key_kind) {
    // Clearing first means an absent or rejected record leaves no keys from an earlier load. The
    // key kind is not part of this data, so the caller must have read it already.
    Clear();
    if (stream.ReadByte() == 0) return;
    const int32_t size = layout_.RecordSize(key_kind);
    if (size == 0) {
        stream.RejectRecord("a track with raw keys of an unknown key kind");
        return;
    }
    const int32_t count = stream.ReadCount(size_t(size));
    // Presence is separate from the count: a list stored with zero keys stays present and is saved
    // that way again.
    present_ = true;
    record_words_ = size / 4;
    words_.resize(size_t(count) * size_t(record_words_));
    for (uint32_t& word : words_) word = stream.ReadUInt();
}

void KyrRadaRawKeys::Save(KyrStream& stream) const {
    stream.WriteByte(present_ ? 1 : 0);
    if (!present_) return;
    stream.WriteInt(Count());
    for (uint32_t word : words_) stream.WriteUInt(word);
}

// Two plain keys of 16 bytes take 1 + 4 + 32 = 37 bytes; an absent list takes only its presence
// byte.
int32_t KyrRadaRawKeys::DiskSize() const { return 1 + (present_ ? 4 + int32_t(words_.size()) * 4 : 0); }

// ---- Values ----------------------------------------------------------------

int32_t KyrRadaRawKeys::IntAt(int32_t key, int32_t offset) const {
    // A word the record does not have (a key kind changed after loading)
    // reads as 0.
    if (key < 0 || key >= Count() || offset < 0 || offset / 4 >= record_words_) return 0;
    return int32_t(words_[size_t(key) * size_t(record_words_) + size_t(offset / 4)]);
}

float KyrRadaRawKeys::FloatAt(int32_t key, int32_t offset) const {
    return std::bit_cast<float>(IntAt(key, offset));
}

float KyrRadaRawKeys::Time(int32_t key) const { return FloatAt(key, 0); }

float KyrRadaRawKeys::Value(int32_t key, int32_t component) const {
    const int32_t at = layout_.value_offset + 4 * component;
    // Integers beyond 2^24 can lose their lowest bits as floats: 16777217 comes back as 16777216.
    return layout_.integer_values ? float(IntAt(key, at)) : FloatAt(key, at);
}

std::vector<float> KyrRadaRawKeys::Times() const {
    std::vector<float> times(static_cast<size_t>(Count()));
    for (int32_t i = 0; i < Count(); ++i) times[size_t(i)] = Time(i);
    return times;
}

int32_t RadaKeyTicks(float seconds) {
    const HostContext* context = CurrentHostContext();
    HostServices* services = InstalledHostServices();
    if (!context || !context->time_context || !services) return 0;
    const double ticks = std::trunc(services->ticks_of(context->time_context, double(seconds) * 65536.0, 65536.0));
    // The negated comparison also catches NaN, which becomes 0; values at or below the lower limit
    // become INT32_MIN. Converting such values directly to an integer would be undefined.
    if (!(ticks > double(INT32_MIN))) return ticks < 0 ? INT32_MIN : 0;
    return ticks < double(INT32_MAX) ? int32_t(ticks) : INT32_MAX;
}

std::vector<HostTrackKey> KyrRadaRawKeys::HostKeys(int32_t key_kind, uint32_t flag, float value_scale) const {
    std::vector<HostTrackKey> keys(static_cast<size_t>(Count()));
    for (int32_t i = 0; i < Count(); ++i) {
        HostTrackKey& key = keys[size_t(i)];
        key.ticks = RadaKeyTicks(Time(i));
        key.flags = flag;
        // The scale applies to values only; the smooth-key parameters below are passed on as
        // stored.
        for (int32_t c = 0; c < layout_.components; ++c) key.values[c] = Value(i, c) * value_scale;
        if (key_kind == 2) {
            const int32_t at = layout_.PlainSize();
            key.ease_in = FloatAt(i, at);
            key.ease_out = FloatAt(i, at + 4);
            key.tension = FloatAt(i, at + 8);
            key.continuity = FloatAt(i, at + 12);
            key.bias = FloatAt(i, at + 16);
        }
    }
    return keys;
}

// ---- Bezier keys -----------------------------------------------------------

float EaseTime(float u, float a, float b) {
    // Both ends are answered directly, without a search.
    if (u >= 1.0f || std::fabs(u - 1.0f) <= 0.0001f) return 1.0f;
    if (u <= 0.0f) return 0.0f;
    float lo = 0.0f, hi = 1.0f, s = 0.0f;
    for (int step = 0; step < 50; ++step) {
        s = lo + (hi - lo) / 2.0f;
        const float r = 1.0f - s;
        // With a and b from 0 to 1 this cubic never falls as s grows, which the bisection depends
        // on. For a = b = 1/3 it reduces to x = s: at u = 0.25 the first try, 0.5, is too high,
        // and the second, 0.25, ends the search.
        const float x = 3.0f * a * s * r * r + 3.0f * (1.0f - b) * s * s * r + s * s * s;
        if (x <= u)
            lo = s;
        else
            hi = s;
        if (std::fabs(x - u) <= 0.0001f) break;
    }
    return s;
}

bool KyrRadaRawKeys::EvaluateBezier(Parameter* parameter, int32_t t, float tangent_scale, float* values) const {
    HostServices* services = InstalledHostServices();
    const int32_t count = services && parameter ? services->key_count(parameter) : 0;
    // Records and framework keys are paired by index, so differing counts make the pairing
    // meaningless.
    if (count < 1 || count != Count()) return false;
    int32_t next = 0;
    int32_t next_time = 0;
    float next_values[4] = {};
    for (; next < count; ++next) {
        if (!services->key_at(parameter, next, next_time, next_values)) return false;
        // The scan stops at the first key later than t, so a key exactly at t starts the segment.
        // It depends on the keys being in time order.
        if (next_time > t) break;
    }
    if (next == 0 || next == count) {
        // Before the first key: the first; after the last: the last.
        if (next == count) services->key_at(parameter, count - 1, next_time, next_values);
        for (int32_t c = 0; c < layout_.components; ++c) values[c] = next_values[c];
        return true;
    }
    const int32_t previous = next - 1;
    int32_t previous_time = 0;
    float previous_values[4] = {};
    services->key_at(parameter, previous, previous_time, previous_values);
    const bool held = (IntAt(previous, FlagsOffset()) & kHoldsNextSegment) != 0 ||
                      (IntAt(next, FlagsOffset()) & kHoldsPreviousSegment) != 0;
    // The previous key is at or before t and the next one after it, so the divisor is above zero
    // and u stays below 1 apart from rounding.
    const float u = held ? 0.0f : float(double(t - previous_time) / double(next_time - previous_time));
    for (int32_t c = 0; c < layout_.components; ++c) {
        const float y0 = previous_values[c], y1 = next_values[c];
        if (held) {
            values[c] = y0;
            continue;
        }
        // Every component has its own eases, so each one gets its own curve parameter from the
        // shared u.
        const float h = EaseTime(u, FloatAt(previous, OutOffset(c) + 4), FloatAt(next, InOffset(c) + 4));
        const float r = 1.0f - h;
        // The framework's values were scaled when HostKeys built them, but tangents come straight
        // from the records and need their scale here.
        const float out_tangent = FloatAt(previous, OutOffset(c) + 8) * tangent_scale;
        const float in_tangent = FloatAt(next, InOffset(c) + 8) * tangent_scale;
        // Tangents are offsets from their key's value. Going from 0 to 10 with h = 0.5 and no
        // tangents gives 3.75 + 1.25 = 5; an out tangent of 4 adds 3 * 0.5 * 0.25 * 4 = 1.5,
        // giving 6.5.
        values[c] = y0 * r * r * r + 3.0f * h * r * r * (y0 + out_tangent) + 3.0f * h * h * r * (y1 + in_tangent) +
                    y1 * h * h * h;
    }
    return true;
}

}  // namespace vistrada
