// KyrRadaRawKeys: the keys of a value track as its exporter wrote them, kept
// record for record (reserved words included) so that a scene saves back
// unchanged.
//
// A record starts with the time in seconds and the value's components (for
// some tracks after a reserved word); key kind 2 appends ease in, ease out,
// tension, continuity and bias; key kind 3 appends a flags word, then per
// component an in triple (reserved, ease in, in tangent) and per component an
// out triple (reserved, ease out, out tangent). All words are 32 bits
// little-endian; integer tracks store their values as signed integers.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/core/host_context.h"

namespace vistrada {

class KyrStream;
class Parameter;

// Where a track's values sit in its records.
struct KyrRadaKeyLayout {
    int32_t components = 1;      // 1 to 4
    int32_t value_offset = 4;    // bytes before the first component
    bool integer_values = false;

    // Bytes of a key of kind 0 or 1.
    int32_t PlainSize() const { return value_offset + 4 * components; }
    // Bytes of a record of that key kind; 0 for an unknown kind.
    int32_t RecordSize(int32_t key_kind) const;
};

// One key as code builds it (the tests, scenes made in code).
struct KyrRadaRawKey {
    float time = 0.0f;
    float values[4] = {};
    float tcb[5] = {};  // ease in, ease out, tension, continuity, bias
    int32_t flags = 0;  // Bezier keys: 4 holds the segment it starts, 2 the one it ends
    float ease_in[4] = {};
    float in_tangent[4] = {};
    float ease_out[4] = {};
    float out_tangent[4] = {};
};

class KyrRadaRawKeys {
public:
    // Bezier flags.
    static constexpr int32_t kHoldsNextSegment = 4;
    static constexpr int32_t kHoldsPreviousSegment = 2;

    explicit KyrRadaRawKeys(KyrRadaKeyLayout layout) : layout_(layout) {}

    const KyrRadaKeyLayout& Layout() const { return layout_; }
    bool IsPresent() const { return present_; }
    int32_t Count() const { return record_words_ ? int32_t(words_.size() / size_t(record_words_)) : 0; }
    void Clear();
    // Appends a key as records of `key_kind` hold it; all keys share one kind.
    void Add(int32_t key_kind, const KyrRadaRawKey& key);

    // Presence byte; then the count and the records of `key_kind`. A kind
    // without a record layout fails the read.
    void Load(KyrStream& stream, int32_t key_kind);
    void Save(KyrStream& stream) const;
    int32_t DiskSize() const;
    int32_t MemorySize() const { return int32_t(words_.size() * sizeof(uint32_t)); }

    float Time(int32_t key) const;
    float Value(int32_t key, int32_t component) const;
    std::vector<float> Times() const;

    // The framework keys of the records: times in ticks under the current
    // host context, the flag, the values times `value_scale`, and for key
    // kind 2 the five smooth-key parameters.
    std::vector<HostTrackKey> HostKeys(int32_t key_kind, uint32_t flag, float value_scale) const;

    // Bezier interpolation at framework time t between the keys of the
    // parameter's controller, which must match the records one for one;
    // tangents are scaled like the values. False when it does not apply.
    bool EvaluateBezier(Parameter* parameter, int32_t t, float tangent_scale, float* values) const;

private:
    float FloatAt(int32_t key, int32_t offset) const;
    int32_t IntAt(int32_t key, int32_t offset) const;
    int32_t FlagsOffset() const { return layout_.PlainSize(); }
    int32_t InOffset(int32_t component) const { return FlagsOffset() + 4 + 12 * component; }
    int32_t OutOffset(int32_t component) const { return InOffset(layout_.components) + 12 * component; }

    KyrRadaKeyLayout layout_;
    bool present_ = false;
    int32_t record_words_ = 0;
    std::vector<uint32_t> words_;
};

// The framework ticks of a key time in seconds under the current host
// context (65536 steps per second, truncated); 0 without a time base.
int32_t RadaKeyTicks(float seconds);

// The ease of Bezier keys: the parameter s in [0, 1] at which the cubic with
// control values 0, a, 1 - b, 1 reaches u, found by bisection.
float EaseTime(float u, float a, float b);

}  // namespace vistrada
