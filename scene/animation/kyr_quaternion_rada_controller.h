// KyrQuaternionRadaController: a track that drives a rotation (a node's
// local rotation) with its own quaternion spline instead of a framework
// parameter. The scene player's bind pass rebuilds the spline from the raw
// keys at the document's time base and lets the raw keys go; a track stored
// without raw keys plays the spline stored with it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "scene/animation/kyr_quaternion_key_curve.h"
#include "scene/animation/kyr_rada_controller.h"

namespace vistrada {

KYR_DECLARE_TYPE(KyrQuaternionRadaController);

class KyrQuaternionRadaController : public KyrRadaController {
public:
    // A key as exported: 44 bytes for every key kind.
    struct RawKey {
        float time = 0.0f;  // seconds
        KyrQuaternion value;
        int32_t spins = 0;
        float ease_in = 0.0f, ease_out = 0.0f, tension = 0.0f, continuity = 0.0f, bias = 0.0f;
    };
    static constexpr int32_t kRawKeyBytes = 44;

    KyrQuaternionRadaController() = default;
    ~KyrQuaternionRadaController() override;

    static const KyrTypeRecord& ClassType() { return kKyrQuaternionRadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrQuaternionRadaControllerType; }
    // After the track's fields: the raw keys (presence byte, count, keys),
    // then the spline (presence byte and its record).
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    // Host-linked with raw keys and a time base: the spline from the raw
    // keys, which are then let go; status 1 when it cannot be built.
    int32_t BindHost(HostContext* context) override;

    // ---- KyrController operations ----
    // Writes the spline's rotation at the frame's tick; false.
    bool Update(float time) override;

    // ---- KyrRadaController operations ----
    void ComputeTimeRange() override;
    // Builds the spline; publishes nothing (none).
    Parameter* BuildParameter() override;

    // Replaces the spline with one of the raw keys (keys only when they pass
    // the timing check); false when raw keys exist but no host context.
    bool BuildCurve();
    void SetRawKeys(std::vector<RawKey> keys) { raw_keys_ = std::move(keys); }
    const std::optional<std::vector<RawKey>>& GetRawKeys() const { return raw_keys_; }
    const KyrQuaternionKeyCurve* GetCurve() const { return curve_.get(); }

    static std::unique_ptr<KyrStringTree> BuildQuaternionTree(const KyrObject& object);

private:
    std::vector<float> RawTimes() const;

    std::optional<std::vector<RawKey>> raw_keys_;
    std::unique_ptr<KyrQuaternionKeyCurve> curve_;
};

}  // namespace vistrada
