// KyrRadaController: the base of the tracks that follow the framework's
// animated parameters.
//
// A track keeps the keys its exporter wrote (its raw keys); when the scene
// player publishes the scene it turns them into a framework parameter with a
// controller, published among the player's scene parameter gizmos under the
// key (track ID, param ID), and every frame it evaluates that parameter at
// the frame's tick and writes the value into the field its param ID names in
// the controlled object. A track does nothing unless it is host-linked.
//
// Key kinds: 0 held, 1 linear, 2 smooth (Kochanek-Bartels, the raw keys carry
// ease, tension, continuity and bias), 3 Bezier (the raw keys carry tangents;
// the track interpolates between the framework keys itself). Out-of-range
// kinds ("ORT") 0 and 1 hold the end keys, 2 and 3 repeat the key range.
#pragma once

#include <span>
#include <vector>

#include "scene/animation/kyr_controller.h"

namespace vistrada {

struct HostContext;
struct HostTrackParameter;
class KyrRadaRawKeys;
class Parameter;

KYR_DECLARE_TYPE(KyrRadaController);

class KyrRadaController : public KyrController {
public:
    enum KeyKind : int32_t { kHoldKeys = 0, kLinearKeys = 1, kSmoothKeys = 2, kBezierKeys = 3 };

    static const KyrTypeRecord& ClassType() { return kKyrRadaControllerType; }

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrRadaControllerType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Link(KyrStream& stream, KyrStreamLink& link) override;
    bool Register(KyrStream& stream) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- Operations added by KyrRadaController, in slot order ----
    virtual void SetKeyKind(int32_t kind) { key_kind_ = kind; }
    virtual int32_t GetKeyKind() const { return key_kind_; }
    // Index 0 before the first key, 1 after the last; other indices are
    // ignored (get: 0).
    virtual void SetORT(int32_t index, int32_t ort);
    virtual int32_t GetORT(int32_t index) const;
    // The framework time in ticks of a time in seconds; 0 without a host
    // context.
    virtual int32_t ToFrameworkTime(float seconds) const;
    // A framework time mapped into the key range by the out-of-range kinds.
    virtual int32_t ApplyOutOfRange(int32_t ticks) const;
    virtual void SetParamID(int32_t id) { param_id_ = id; }
    virtual int32_t GetParamID() const { return param_id_; }
    virtual void SetExposed(bool exposed) { exposed_ = exposed; }
    virtual bool IsExposed() const { return exposed_; }
    // Min time and max time from the raw keys' times (both 0 without keys).
    virtual void ComputeTimeRange();
    // The framework parameter of the raw keys, or none.
    virtual Parameter* BuildParameter() { return nullptr; }
    virtual bool TypedQuery() const { return false; }
    // Whether the key times (seconds) lie on the document's time grid, one
    // key per slot; shows the timing warning once per host context when not.
    virtual bool CheckTiming(std::span<const float> key_times) const;
    // The framework controller's out-of-range modes from ORT before and after.
    virtual void ConfigureController(HostTrackParameter& parameter) const;
    // The framework key flag of the key kind: 8 hold, 4 smooth, 2 linear.
    virtual uint32_t KeyFlag() const;
    // The name of the first object up the chain of controlled objects that
    // is not a track; null when the chain ends first.
    virtual const char* TrackName() const;

    // ---- Sub-tracks: further objects the track owns ----
    int32_t GetSubTrackCount() const { return int32_t(sub_tracks_.size()); }
    KyrObject* GetSubTrack(int32_t index) const;
    void AddSubTrack(KyrObject* track) { sub_tracks_.emplace_back(track); }
    void ClearSubTracks() { sub_tracks_.clear(); }

    static std::unique_ptr<KyrStringTree> BuildRadaTree(const KyrObject& object);

protected:
    KyrRadaController() = default;

    // Builds the parameter, publishes it under the track's name and key;
    // status 1 when no parameter could be built. What no gizmo takes is
    // given back to the framework.
    int32_t PublishParameter(HostContext* context);
    // The parameter this track published, in the current context, or none.
    Parameter* PublishedParameter() const;
    // The controlled object's field for the param ID when it is `size` bytes
    // (or of unknown size), else null: a track never writes past a field.
    void* PropertyOfSize(int32_t size) const;
    // The timing warning for this track.
    void WarnTiming() const;
    // Whether the bind pass builds a track's own curve: host-linked, with
    // raw keys, under a context with a time base (without one every key
    // would fall on tick 0; a later bind has one).
    bool BindsCurve(const HostContext* context, bool has_raw_keys) const {
        return IsHostLinked() && has_raw_keys && context && HasTimeBase(*context);
    }
    // Min time and max time := the smallest and the largest key time (both
    // 0 without keys).
    void SetTimeRangeOfKeys(std::span<const float> key_times);
    // The framework parameter of a value track's raw keys, described by
    // `description` (its initial value included): the keys when they pass the
    // timing check, values times `value_scale`. None without raw keys or
    // host context.
    Parameter* BuildValueParameter(const KyrRadaRawKeys& keys, HostTrackParameter& description,
                                   float value_scale) const;
    // A value track's channels at application time `time` (seconds): the
    // Bezier keys' own curve (tangents times `tangent_scale`) or the
    // published parameter's value; false when the track is inert.
    bool PublishedValues(const KyrRadaRawKeys& keys, float time, float tangent_scale, float* values) const;

private:
    static bool HasTimeBase(const HostContext& context);

    int32_t key_kind_ = kLinearKeys;
    int32_t ort_before_ = 0;
    int32_t ort_after_ = 0;
    bool exposed_ = false;
    int32_t param_id_ = 0;
    std::vector<KyrRef<KyrObject>> sub_tracks_;
};

}  // namespace vistrada
