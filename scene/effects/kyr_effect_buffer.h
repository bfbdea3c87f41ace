// KyrEffectBuffer: a growable array of what an effect generates, counted
// against one budget for all effects of the process.
//
// Each effect's sizes are bounded, but a scene may hold many effects, and a
// few hundred bytes of stored record can ask for megabytes of grid or
// vertices; the budget keeps a hostile or mistaken scene from taking all
// memory. A buffer that would pass it is not grown: the effect then draws
// nothing (and the debug channel says why, once).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrada {

class KyrEffectBudget {
public:
    static constexpr size_t kDefaultBytes = size_t(512) << 20;

    // Takes `bytes` from the budget; false (nothing taken) when they do not fit.
    static bool Take(size_t bytes, const char* user);
    static void Give(size_t bytes);
    static size_t InUse();
    // The budget (kDefaultBytes unless set; tests set a small one).
    static void SetLimit(size_t bytes);
    static size_t Limit();
};

template <class T>
class KyrEffectBuffer {
public:
    KyrEffectBuffer() = default;
    KyrEffectBuffer(const KyrEffectBuffer&) = delete;
    KyrEffectBuffer& operator=(const KyrEffectBuffer&) = delete;
    ~KyrEffectBuffer() { Free(); }

    // At least `count` elements (new ones value-initialised), growing the
    // storage at most to `count` or twice what it was; false when the
    // budget does not allow it (the buffer is then as it was).
    bool Reserve(size_t count, const char* user, bool doubling = false) {
        if (count <= elements_.size()) return true;
        size_t grown = doubling ? std::max(count, elements_.size() * 2) : count;
        const size_t extra = (grown - elements_.size()) * sizeof(T);
        if (!KyrEffectBudget::Take(extra, user)) return false;
        elements_.resize(grown);
        return true;
    }
    void Free() {
        KyrEffectBudget::Give(elements_.size() * sizeof(T));
        elements_.clear();
        elements_.shrink_to_fit();
    }

    size_t size() const { return elements_.size(); }
    bool empty() const { return elements_.empty(); }
    T* data() { return elements_.data(); }
    const T* data() const { return elements_.data(); }
    T& operator[](size_t i) { return elements_[i]; }
    const T& operator[](size_t i) const { return elements_[i]; }
    size_t Bytes() const { return elements_.size() * sizeof(T); }
    const std::vector<T>& Elements() const { return elements_; }

private:
    std::vector<T> elements_;
};

}  // namespace vistrada
