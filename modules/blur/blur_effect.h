// "Blur": blurs what was drawn below it inside a rectangle of the layout.
//
// Gizmo "Transform": "Position" (the centre) and "Size". Gizmo "Attributes":
// "Radius" (how far the blur reaches, in layout units, 0 to 256) and
// "Strength" (0 leaves the picture as it is, 1 shows only the blurred
// picture). All animatable.
//
// Drawing copies the rectangle's pixels into a texture, runs a Gaussian
// along x back into the rectangle, copies again and runs it along y, mixing
// the result with the original by the strength. The passes are a fragment
// shader; pixels outside the rectangle never enter the blur, and the
// rectangle's edges are held. Needs OpenGL 2.0; without it the effect draws
// nothing and says so once on the debug channel.
#pragma once

#include <cstdint>

#include "modules/common/gl_share_group.h"
#include "modules/common/rect_effect.h"

namespace vistrada::modules {

struct BlurKernel;

inline constexpr ClassId kBlurEffectId{0xc7826fd6, 0x4ab048d8};

class BlurEffect : public RectEffect {
public:
    BlurEffect();
    ~BlurEffect() override;

    PluginObject* create() override { return new BlurEffect(); }
    DataObject* create_child(DataObject*) override { return new BlurEffect(); }
    void copy(DataObject* other) override;
    ClassId get_class_id() override { return kBlurEffectId; }
    const char* get_class_name() override { return "Blur"; }
    void do_frame(int32_t time, DeviceContext* devices, TimeContext* time_context) override;

    static PluginClass::ClassDescC* descriptor();

private:
    bool make_program();
    void size_textures(int width, int height);
    // One blur pass over the pixel rectangle: `source` blurred along `step`
    // (one texel in texture coordinates), mixed with `original`.
    void run_pass(uint32_t source, uint32_t original, const BlurKernel& kernel, float step_x, float step_y,
                  float strength, const int (&rect)[4]);

    uint32_t program_ = 0;
    bool program_failed_ = false;
    uint32_t textures_[2] = {0, 0};
    int texture_width_ = 0;
    int texture_height_ = 0;
    GlShareGroup share_group_;  // of the program and the textures
};

}  // namespace vistrada::modules
