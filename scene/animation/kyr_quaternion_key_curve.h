// KyrQuaternionKeyCurve: rotation keys at framework times and their spline.
//
// Linear curves (flag code 2) slerp between neighbouring keys; the others
// run a Kochanek-Bartels spline on the unit sphere (squad through inner
// points computed from each key's neighbours, tension, continuity and bias)
// with ease in and out, and with extra half turns per spin of the later key.
// Out-of-range kinds 2 and 3 repeat the key range; 3 also makes the first and
// the last key each other's neighbours when the inner points are prepared.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/core/kyr_math.h"

namespace vistrada {

class KyrStream;

class KyrQuaternionKeyCurve {
public:
    struct Key {
        KyrQuaternion value;
        int32_t ticks = 0;
        float ease_in = 0.0f;
        float ease_out = 0.0f;
        float tension = 0.0f;
        float continuity = 0.0f;
        float bias = 0.0f;
        int32_t spins = 0;
        // Computed by Prepare.
        KyrVector3f axis{1.0f, 0.0f, 0.0f};
        float angle = 0.0f;
        KyrQuaternion incoming;
        KyrQuaternion outgoing;
    };

    static constexpr int32_t kStoredKeyBytes = 44;

    KyrQuaternionKeyCurve() = default;
    KyrQuaternionKeyCurve(uint8_t flag_code, uint8_t ort_before, uint8_t ort_after)
        : flag_code_(flag_code), ort_before_(ort_before), ort_after_(ort_after) {}

    void AddKey(const Key& key) { keys_.push_back(key); }
    // Sorts the keys by time and computes every key's axis, angle and inner
    // points.
    void SortAndPrepare();
    int32_t GetKeyCount() const { return int32_t(keys_.size()); }
    const Key& GetKey(int32_t index) const { return keys_[size_t(index)]; }
    uint8_t GetFlagCode() const { return flag_code_; }
    uint8_t GetORT(int32_t index) const { return index == 0 ? ort_before_ : ort_after_; }

    // The rotation at framework time t; false without keys.
    bool Evaluate(int32_t t, KyrQuaternion& out) const;

    // Flag code, ORT before and after (bytes), key count, the keys; loading
    // sorts and prepares.
    void Load(KyrStream& stream);
    void Save(KyrStream& stream) const;
    int32_t DiskSize() const { return 3 + 4 + GetKeyCount() * kStoredKeyBytes; }

private:
    void PrepareInnerPoints(size_t index, const Key* previous, const Key* next);

    uint8_t flag_code_ = 2;
    uint8_t ort_before_ = 1;
    uint8_t ort_after_ = 1;
    std::vector<Key> keys_;
};

// The ease of a spline segment: u with an accelerating start of length a and
// a braking end of length b (scaled down when they sum to more than 1).
float EaseSegment(float u, float a, float b);

}  // namespace vistrada
