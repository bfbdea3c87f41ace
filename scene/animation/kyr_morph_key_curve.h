// KyrMorphKeyCurve: the keys of a morph track at framework times, and which
// keys blend with which weights at a time.
//
// A curve of type 2 names one morph target per key; a curve of type 4 holds
// one weight per morph target per key. Between keys the blend follows a
// cubic Hermite spline whose tangents the exporter wrote as coefficients of
// the differences to the neighbouring keys; two keys blend linearly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrada {

class KyrStream;

class KyrMorphKeyCurve {
public:
    static constexpr uint8_t kTargetKeys = 2;  // each key names a target
    static constexpr uint8_t kWeightKeys = 4;  // each key weighs every target

    struct Key {
        int32_t ticks = 0;
        // Tension, two parameters without a role here, then the tangent
        // coefficients: in (previous, next), out (previous, next).
        float tension = 0.0f;
        float spare[2] = {};
        float in_previous = 0.0f, in_next = 0.0f, out_previous = 0.0f, out_next = 0.0f;
        int32_t target = 0;          // type 2
        std::vector<float> weights;  // type 4: one per morph target
    };

    // Up to four keys with their weights.
    struct Term {
        int32_t key;
        float weight;
    };
    struct Terms {
        std::array<Term, 4> terms;
        int32_t count = 0;
        // Before the keys (or with a single key): target curves show their
        // first target, whatever key 0 names.
        bool first_target = false;
        void Add(int32_t key, float weight) { terms[size_t(count++)] = {key, weight}; }
    };

    KyrMorphKeyCurve() = default;
    KyrMorphKeyCurve(uint8_t type, uint8_t ort_before, uint8_t ort_after)
        : type_(type), ort_before_(ort_before), ort_after_(ort_after) {}

    uint8_t GetType() const { return type_; }
    int32_t GetKeyCount() const { return int32_t(keys_.size()); }
    const Key& GetKey(int32_t index) const { return keys_[size_t(index)]; }
    void AddKey(Key key) { keys_.push_back(std::move(key)); }
    void SortKeys();

    // The keys and weights that blend at framework time t; no terms without
    // keys.
    Terms TermsAt(int32_t t) const;

    // Type, ORT before and after (bytes), key count, the keys (type 4: as
    // many weights as `targets`).
    void Load(KyrStream& stream, int32_t targets);
    // Type-4 keys are written with exactly `targets` weights (0 for the
    // ones a key lacks), as loading reads them.
    void Save(KyrStream& stream, int32_t targets) const;
    int32_t DiskSize(int32_t targets) const { return 3 + 4 + GetKeyCount() * KeyBytes(targets); }

private:
    int32_t KeyBytes(int32_t targets) const;

    uint8_t type_ = kTargetKeys;
    uint8_t ort_before_ = 0;
    uint8_t ort_after_ = 0;
    std::vector<Key> keys_;
};

}  // namespace vistrada
