// KyrController: the base of everything that animates a scene object.
//
// A controller is attached to one object (its controlled object, held by a
// plain pointer) through the object's controller list: the object holds the
// first controller by counted reference and each controller the next. Its
// mode picks the update pass it runs in. Concrete controllers supply Update.
#pragma once

#include "scene/core/kyr_object.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrController);

class KyrController : public KyrObject {
public:
    enum Repeat : int32_t { CLAMP = 0, WRAP = 1, CYCLE = 2 };
    enum Mode : int32_t { PREPROCESS = 0, TRANSFORM = 1, POSTPROCESS = 2 };

    static const KyrTypeRecord& ClassType() { return kKyrControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrControllerType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- Operations added by KyrController, in slot order ----
    virtual void SetObject(KyrObject* object);
    virtual bool Update(float time) = 0;

    // The controller time of an application time: scaled by the frequency,
    // shifted by the phase, then clamped, wrapped or cycled into
    // [min time, max time] by the repeat mode.
    float ControlTime(float app_time) const;

    KyrObject* GetObject() const { return object_; }
    KyrController* GetNext() const { return next_.Get(); }
    int32_t GetMode() const { return mode_; }
    void SetMode(int32_t mode) { mode_ = mode; }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    int32_t GetRepeat() const { return repeat_; }
    void SetRepeat(int32_t repeat) { repeat_ = repeat; }
    float GetMinTime() const { return min_time_; }
    float GetMaxTime() const { return max_time_; }
    void SetTimeRange(float min_time, float max_time) {
        min_time_ = min_time;
        max_time_ = max_time;
    }
    float GetPhase() const { return phase_; }
    void SetPhase(float phase) { phase_ = phase; }
    float GetFrequency() const { return frequency_; }
    void SetFrequency(float frequency) { frequency_ = frequency; }

    static std::unique_ptr<KyrStringTree> BuildControllerTree(const KyrObject& object);

protected:
    KyrController() = default;

private:
    friend class KyrObject;
    friend class KyrStream;

    int32_t repeat_ = CLAMP;
    float min_time_ = 0.0f;
    float max_time_ = 0.0f;
    float phase_ = 0.0f;
    float frequency_ = 1.0f;
    KyrObject* object_ = nullptr;
    KyrRef<KyrController> next_;
    bool active_ = true;
    int32_t mode_ = TRANSFORM;
};

}  // namespace vistrada
