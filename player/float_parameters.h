// The parameter kinds whose channels are floats: float, 2-D vector, 3-D
// vector and colour. They differ only in their channel count and in whether
// they store an increment and a range.
#pragma once

#include <array>
#include <cstdint>

#include "player/parameter.h"

namespace vistrada {

template <uint32_t kType, int kChannels, bool kHasRange>
class FloatChannelParameter : public Parameter {
public:
    using Values = std::array<float, kChannels>;
    static constexpr uint32_t kValueChunk = 0x1000 * (kType + 1);

    FloatChannelParameter();
    // A minimum equal to the maximum means no range (no clamping).
    FloatChannelParameter(Gizmo* gizmo, uint32_t id, const char* name, uint32_t style_code, const Values& value,
                          const Values& min = {}, const Values& max = {}, float increment = 0.0f,
                          bool animatable = true);

    PluginObject* create() override { return new FloatChannelParameter(); }
    DataObject* create_child(DataObject* parent) override;
    void copy(DataObject* other) override;
    // 0x1000 common chunk with the controller; then the value chunk: the
    // values and, with a range, the increment, minimum and maximum.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;
    uint32_t get_type() override { return kType; }
    void set_increment(float increment) override { increment_ = increment; }
    float get_increment() override { return increment_; }
    bool get_min_max(float* min, float* max) override;

    // ---- The kind's own operations, in slot order ----
    // Stores both; the clamp flag is set exactly when they differ.
    virtual void set_min_max(const float* min, const float* max);
    virtual const float* get_min();
    virtual const float* get_max();
    // Animated with keys: the controller's value (clamped when flagged);
    // otherwise the constant.
    virtual void get_value(int32_t time, float* out);
    // Clamps when flagged, stores the constant and, when animated, the key
    // at that time (made if missing); then tells the effect.
    virtual void set_value(int32_t time, const float* value);

    // Not in the slot table.
    Values value_at(int32_t time) {
        Values out{};
        get_value(time, out.data());
        return out;
    }
    void set(int32_t time, const Values& value) { set_value(time, value.data()); }
    const Values& constant() const { return value_; }
    // Stores the fields as they are (no clamping, no notification): what a
    // document or a description holds.
    void assign(const Values& value, const Values& min, const Values& max, float increment) {
        value_ = value;
        min_ = min;
        max_ = max;
        increment_ = increment;
    }

private:
    void clamp(float* values) const;

    Values value_{};
    Values min_{};
    Values max_{};
    float increment_ = 0.0f;
};

using FloatParameter = FloatChannelParameter<kParameterFloat, 1, true>;
using Vector2Parameter = FloatChannelParameter<kParameterVector2, 2, true>;
using Vector3Parameter = FloatChannelParameter<kParameterVector3, 3, true>;
using ColorParameter = FloatChannelParameter<kParameterColor, 4, false>;

extern template class FloatChannelParameter<kParameterFloat, 1, true>;
extern template class FloatChannelParameter<kParameterVector2, 2, true>;
extern template class FloatChannelParameter<kParameterVector3, 3, true>;
extern template class FloatChannelParameter<kParameterColor, 4, false>;

}  // namespace vistrada
