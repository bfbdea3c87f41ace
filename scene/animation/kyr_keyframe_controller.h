// KyrKeyframeController: animates a spatial's local translation, rotation
// and (uniform) scale from key arrays, each channel with its own key times
// or all three with shared ones.
//
// Translations and scales are interpolated linearly, rotations by slerp and
// then taken through a rotation matrix and back. Each channel remembers the
// key of its last search, so that playback at slowly changing times costs a
// few comparisons.
#pragma once

#include <vector>

#include "scene/animation/kyr_controller.h"
#include "scene/core/kyr_math.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrKeyframeController);

class KyrKeyframeController : public KyrController {
public:
    // One channel's keys: times (ascending) and values of the same count.
    template <class Value>
    struct Channel {
        std::vector<float> times;
        std::vector<Value> keys;
        int32_t last_index = 0;
        int32_t Quantity() const { return int32_t(keys.size()); }
    };

    KyrKeyframeController() = default;

    static const KyrTypeRecord& ClassType() { return kKyrKeyframeControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrKeyframeControllerType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- KyrController operations ----
    // Writes the keyed channels into the controlled spatial; always false.
    bool Update(float time) override;

    // Keys of one channel with its own times (no shared times any more).
    void SetTranslateKeys(std::vector<float> times, std::vector<KyrVector3f> keys);
    void SetRotateKeys(std::vector<float> times, std::vector<KyrQuaternion> keys);
    void SetScaleKeys(std::vector<float> times, std::vector<float> keys);
    // All three channels at the same times.
    void SetSharedKeys(std::vector<float> times, std::vector<KyrVector3f> translate, std::vector<KyrQuaternion> rotate,
                       std::vector<float> scale);

    int32_t GetSharedQuantity() const { return int32_t(shared_times_.size()); }
    const Channel<KyrVector3f>& GetTranslate() const { return translate_; }
    const Channel<KyrQuaternion>& GetRotate() const { return rotate_; }
    const Channel<float>& GetScale() const { return scale_; }

    static std::unique_ptr<KyrStringTree> BuildKeyframeTree(const KyrObject& object);

private:
    bool HasSharedTimes() const { return !shared_times_.empty(); }

    Channel<KyrVector3f> translate_;
    Channel<KyrQuaternion> rotate_;
    Channel<float> scale_;
    std::vector<float> shared_times_;
    int32_t shared_last_index_ = 0;
};

}  // namespace vistrada
