// "Border": the extended image effect's solid quad behind the image, grown
// outward by a size and with its own corner shifts.
#pragma once

#include <cstdint>

#include "player/geometry2d.h"
#include "player/gizmo.h"

namespace vistrada {

class BorderGizmoC : public Gizmo {
public:
    explicit BorderGizmoC(Effect* effect = nullptr, uint32_t id = 0);

    PluginObject* create() override { return new BorderGizmoC(); }
    DataObject* create_child(DataObject* parent) override;
    // Chunk 0x1000 version 2 (name, flags), then per parameter (version 2):
    // 0x5000 "Border", 0x3000 "Color", 0x7000 "Size", 0x8000 "UL Shift",
    // 0x8001 "UR Shift", 0x8002 "BL Shift", 0x8003 "BR Shift".
    uint32_t save(ChunkWriter* writer) override;
    uint32_t load(ChunkReader* reader) override;

    // Not in the slot table.
    // Enabled when "Border" is not 0; only then are the colour, size and
    // shifts read (when disabled they keep what they had).
    void evaluate(int32_t time);
    bool enabled() const { return enabled_; }
    const float* colour() const { return colour_; }
    float size() const { return size_; }
    // Shift of corner k: 0 lower-left ("BL"), 1 lower-right ("BR"), 2
    // upper-right ("UR"), 3 upper-left ("UL").
    Vector2 shift(int corner) const { return shifts_[corner]; }

private:
    bool enabled_ = false;
    float colour_[4] = {0, 0, 0, 1};
    float size_ = 2.0f;
    Vector2 shifts_[4] = {};
};

}  // namespace vistrada
