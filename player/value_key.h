// A key of a numeric controller: values per channel, the tangents computed
// from its neighbours, ease and tension/continuity/bias.
#pragma once

#include <cstdint>

#include "player/key.h"

namespace vistrada {

class ValueKey : public Key {
public:
    static constexpr int kMaxChannels = 4;

    explicit ValueKey(DataObject* parent = nullptr, int channels = 1, int32_t time = 0,
                      uint32_t flags = key_flags::kLinear);

    PluginObject* create() override { return new ValueKey(nullptr, channels_); }
    DataObject* create_child(DataObject* parent) override { return new ValueKey(parent, channels_); }
    void copy(DataObject* other) override;
    // Version byte 2; channel count (u8); the values; time (i32); flags (u8);
    // ease in, ease out, tension, continuity, bias. Only the values are
    // stored, the tangents are computed again after loading.
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    int channels() const { return channels_; }
    float values[kMaxChannels] = {};
    float in_tangents[kMaxChannels] = {};
    float out_tangents[kMaxChannels] = {};
    float ease_in = 0.0f;
    float ease_out = 0.0f;
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;

private:
    int channels_;
};

}  // namespace vistrada
