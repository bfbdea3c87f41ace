/*
 * Turns a time into at most four key and weight pairs, and streams the keys they refer to. TermsAt
 * reads the keys as an ascending list, so SortKeys has to follow any AddKey calls made out of
 * order. The caller applies the weights to the data. Load, Save and KeyBytes describe the same
 * record, whose key size depends on the curve type.
 */
#include "scene/animation/kyr_morph_key_curve.h"

#include <algorithm>

#include "scene/core/kyr_stream.h"

namespace vistrada {

namespace {

// Time and the seven parameters.
constexpr int32_t kKeyBytes = 4 + 7 * 4;

}  // namespace

void KyrMorphKeyCurve::SortKeys() {
    // The stable sort keeps keys with equal ticks in the order they were added.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.ticks < b.ticks; });
}

KyrMorphKeyCurve::Terms KyrMorphKeyCurve::TermsAt(int32_t t) const {
    Terms out;
    const int32_t n = GetKeyCount();
    if (n == 0) return out;
    // The last key below t; the first key at its own time; none before it.
    int32_t i = -1;
    // The search is strict, so a time on a later key ends the segment before it: with ticks 0, 10,
    // 20 and t = 10, i is 0 and u is 1, which gives key 1 the full weight.
    if (t == keys_[0].ticks)
        i = 0;
    else
        for (int32_t k = 0; k < n && keys_[size_t(k)].ticks < t; ++k) i = k;
    if (n == 1 || i < 0) {
        out.Add(0, 1.0f);
        out.first_target = true;
        return out;
    }
    const int32_t i0 = i, i1 = i == n - 1 ? i : i + 1;
    const Key& k0 = keys_[size_t(i0)];
    const Key& k1 = keys_[size_t(i1)];
    // Past the last key i0 equals i1, and u = 0 holds that key. The equal-ticks test avoids a
    // division by zero, and the 64-bit differences cannot overflow.
    const float u = i0 == i1 || k1.ticks == k0.ticks
                        ? 0.0f
                        : float(double(int64_t(t) - k0.ticks) / double(int64_t(k1.ticks) - k0.ticks));
    if (u == 0.0f) {
        out.Add(i0, 1.0f);
        return out;
    }
    if (n == 2) {
        out.Add(i0, 1.0f - u);
        out.Add(i1, u);
        return out;
    }
    const float u2 = u * u, u3 = u2 * u;
    // At u = 0.5 these are 0.5, 0.5, 0.125 and -0.125.
    const float h0 = 2 * u3 - 3 * u2 + 1, h1 = 3 * u2 - 2 * u3, h2 = u3 - 2 * u2 + u, h3 = u3 - u2;
    if (i0 > 0 && i1 < n - 1) {
        // Tangents act on differences between keys, so their shares cancel and the weights sum to
        // h0 + h1 = 1.
        out.Add(i0 - 1, -k0.out_previous * h2);
        out.Add(i0, h0 + (k0.out_previous - k0.out_next) * h2 - k1.in_previous * h3);
        out.Add(i1, h1 + k0.out_next * h2 + (k1.in_previous - k1.in_next) * h3);
        out.Add(i1 + 1, k1.in_next * h3);
    } else if (i0 > 0) {
        // The last segment: the open end's tangent from the tension.
        const float a = 0.5f * (1.0f - keys_[size_t(n - 1)].tension) * h3;
        // With tension 0 and u = 0.5, a is -0.0625 and d is 0.1875.
        const float d = h2 - a;
        out.Add(i0 - 1, -d * k0.out_previous);
        out.Add(i0, h0 - 3 * a + d * (k0.out_previous - k0.out_next));
        out.Add(i1, h1 + 3 * a + d * k0.out_next);
    } else {
        // The first segment, with key 1's incoming coefficients.
        const float a = 0.5f * (1.0f - keys_[0].tension) * h2;
        const float d = h3 - a;
        out.Add(0, h0 - 3 * a - d * k1.in_previous);
        out.Add(1, h1 + 3 * a + d * (k1.in_previous - k1.in_next));
        // Key 2 exists because curves of one or two keys have returned above.
        out.Add(2, d * k1.in_next);
    }
    return out;
}

// ---- Stream ----------------------------------------------------------------

int32_t KyrMorphKeyCurve::KeyBytes(int32_t targets) const {
    if (type_ == kTargetKeys) return kKeyBytes + 4;
    if (type_ == kWeightKeys) return kKeyBytes + 4 * targets;
    return kKeyBytes;
}

void KyrMorphKeyCurve::Load(KyrStream& stream, int32_t targets) {
    type_ = stream.ReadByte();
    ort_before_ = stream.ReadByte();
    ort_after_ = stream.ReadByte();
    // The type must be read first, since it sets the key size: with three targets a weight key
    // takes 32 + 12 = 44 bytes.
    const int32_t count = stream.ReadCount(size_t(KeyBytes(targets)));
    keys_.assign(size_t(count), Key{});
    for (Key& key : keys_) {
        key.ticks = stream.ReadInt();
        for (float* p : {&key.tension, &key.spare[0], &key.spare[1], &key.in_previous, &key.in_next,
                         &key.out_previous, &key.out_next})
            *p = stream.ReadFloat();
        if (type_ == kTargetKeys) key.target = stream.ReadInt();
        if (type_ == kWeightKeys) {
            key.weights.resize(size_t(targets));
            for (float& w : key.weights) w = stream.ReadFloat();
        }
    }
}

void KyrMorphKeyCurve::Save(KyrStream& stream, int32_t targets) const {
    stream.WriteByte(type_);
    stream.WriteByte(ort_before_);
    stream.WriteByte(ort_after_);
    stream.WriteInt(GetKeyCount());
    for (const Key& key : keys_) {
        stream.WriteInt(key.ticks);
        for (float p : {key.tension, key.spare[0], key.spare[1], key.in_previous, key.in_next, key.out_previous,
                        key.out_next})
            stream.WriteFloat(p);
        if (type_ == kTargetKeys) stream.WriteInt(key.target);
        if (type_ == kWeightKeys)
            for (int32_t j = 0; j < targets; ++j) stream.WriteFloat(j < int32_t(key.weights.size()) ? key.weights[size_t(j)] : 0.0f);
    }
}

}  // namespace vistrada
