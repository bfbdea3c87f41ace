// "Plasma Effect": a classic animated plasma over a rectangle of the layout.
//
// Gizmo "Transform": "Position" (the centre) and "Size". Gizmo "Attributes":
// "Speed" (pattern seconds per second), "Scale" (feature size), "Phase"
// (pattern seconds added), "Color 1" to "Color 3" (the palette the pattern
// cycles through; their alpha is the picture's), "Opacity". All animatable.
// The picture is computed on the CPU into a 256 x 256 texture each frame and
// drawn stretched over the rectangle with bilinear filtering.
#pragma once

#include <cstdint>
#include <vector>

#include "device/gl_share_group.h"
#include "modules/common/rect_effect.h"

namespace vistrada::modules {

inline constexpr ClassId kPlasmaEffectId{0, 101};

class PlasmaEffect : public RectEffect {
public:
    static constexpr int kTextureSize = 256;

    PlasmaEffect();
    ~PlasmaEffect() override;

    PluginObject* create() override { return new PlasmaEffect(); }
    DataObject* create_child(DataObject*) override { return new PlasmaEffect(); }
    void copy(DataObject* other) override;
    ClassId get_class_id() override { return kPlasmaEffectId; }
    const char* get_class_name() override { return "Plasma Effect"; }
    void do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) override;

    static PluginClass::ClassDescC* descriptor();

private:
    void release_texture();

    std::vector<uint8_t> pixels_;
    uint32_t texture_ = 0;
    GlShareGroup share_group_;
};

}  // namespace vistrada::modules
