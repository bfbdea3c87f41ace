// KyrMorphRadaController: a track that deforms a geometry by blending the
// vertex positions of its morph targets (vertex containers of the
// geometry's shape) with weights from its own key curve, rebuilt from the
// raw keys in the scene player's bind pass. It publishes no parameter.
//
// The track holds its targets by counted reference, so that a target no
// other object keeps lives as long as the track. A target whose vertex
// count differs from the geometry's, or a key naming no target, leaves the
// geometry as it is.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "scene/animation/kyr_morph_key_curve.h"
#include "scene/animation/kyr_rada_controller.h"

namespace vistrada {

class KyrGeometry;
class KyrSmartVector3fDataContainer;

KYR_DECLARE_TYPE(KyrMorphRadaController);

class KyrMorphRadaController : public KyrRadaController {
public:
    struct RawKey {
        // Tension, two further parameters, the four tangent coefficients (in
        // previous, in next, out previous, out next), as the curve keys.
        float parameters[7] = {};
        float time = 0.0f;  // seconds
        std::vector<float> weights;
    };

    KyrMorphRadaController() = default;
    ~KyrMorphRadaController() override;

    static const KyrTypeRecord& ClassType() { return kKyrMorphRadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrMorphRadaControllerType; }
    // After the track's fields: the raw keys (presence byte, count; per key
    // the seven parameters, the time, the weight count and the weights), the
    // targets (count, links), the curve (presence byte and its record).
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;
    // Host-linked with raw keys and a time base: the curve from the raw keys;
    // status 1 when it cannot be built.
    int32_t BindHost(HostContext* context) override;

    // ---- KyrController operations ----
    // Blends the targets into the geometry at the frame's tick and updates
    // its normals; false.
    bool Update(float time) override;

    // ---- KyrRadaController operations ----
    void ComputeTimeRange() override;
    // Builds the curve; publishes nothing (none).
    Parameter* BuildParameter() override;

    // Replaces the curve with one of the raw keys (keys only when they pass
    // the timing check; none for held keys, which have no morph layout);
    // false when raw keys exist but no host context.
    bool BuildCurve();
    // Blends the targets at framework time t into the geometry's vertices;
    // false (nothing written) when the targets do not fit it.
    bool Blend(int32_t ticks, KyrGeometry& geometry);

    void SetRawKeys(std::vector<RawKey> keys) { raw_keys_ = std::move(keys); }
    const std::optional<std::vector<RawKey>>& GetRawKeys() const { return raw_keys_; }
    void AddTarget(KyrSmartVector3fDataContainer* target);
    int32_t GetTargetCount() const { return int32_t(targets_.size()); }
    const KyrMorphKeyCurve* GetCurve() const { return curve_.get(); }

    static std::unique_ptr<KyrStringTree> BuildMorphTree(const KyrObject& object);

private:
    std::vector<float> RawTimes() const;
    // The target a term of a type-2 curve names, or null.
    const KyrSmartVector3fDataContainer* TargetOfKey(int32_t key, bool first_target) const;
    bool BlendTargets(const KyrMorphKeyCurve::Terms& terms, bool before_keys, KyrGeometry& geometry);
    bool BlendWeights(const KyrMorphKeyCurve::Terms& terms, KyrGeometry& geometry);

    std::optional<std::vector<RawKey>> raw_keys_;
    std::vector<KyrRef<KyrSmartVector3fDataContainer>> targets_;
    std::unique_ptr<KyrMorphKeyCurve> curve_;
    std::vector<float> target_weights_;  // per frame, kept to allocate nothing
};

}  // namespace vistrada
