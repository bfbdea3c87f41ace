// "Blur": blurs what was drawn below it inside a rectangle of the layout.
//
// Gizmo "Transform": "Position" (the centre) and "Size". Gizmo "Attributes":
// "Radius" (how far the blur reaches, in layout units, 0 to 256) and
// "Strength" (0 leaves the picture as it is, 1 shows only the blurred
// picture). All animatable.
//
// Drawing copies the rectangle's pixels into a texture (shrunk for wide
// blurs, see blur_kernel.h), runs a Gaussian along x and then along y into
// off-screen textures, and draws the result back over the rectangle with
// the strength as its opacity. Pixels outside the rectangle never enter the
// blur, and the rectangle's edges are held. The passes are a fragment shader
// drawing into framebuffer objects: without OpenGL 2.0 and framebuffer
// objects the effect draws nothing and says so once on the debug channel.
#pragma once

#include <array>
#include <cstdint>

#include "device/gl_share_group.h"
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
    // GL objects kept from frame to frame.
    struct Gl {
        std::array<uint32_t, 17> programs{};  // by fetches per side
        uint32_t framebuffer = 0;
        uint32_t copy = 0;  // the rectangle as drawn
        int copy_width = 0, copy_height = 0;
        uint32_t small[2] = {0, 0};  // the small copies, blurred in turn
        int small_width = 0, small_height = 0;
    };

    // Checks what the GL offers (once) and forgets names of a share group
    // that is gone; false when the blur cannot run.
    bool usable();
    uint32_t program_for(int count);
    void size_textures(int width, int height, int small_width, int small_height);
    // Draws `source` blurred along one axis into `target` (both small).
    void run_pass(uint32_t source, uint32_t target, const BlurKernel& kernel, float step_x, float step_y);
    void release_gl();

    Gl gl_;
    GlShareGroup share_group_;
    bool unusable_ = false;
};

}  // namespace vistrada::modules
