// The render group's state as GL reports it after apply_state.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "device/opengl_device.h"
#include "device/opengl_viewport.h"
#include "effects/render_gizmo.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"

namespace vistrada {
namespace {

// Checks that a render group's parameters arrive as the right state in a real headless 32x32 GL
// context. A test sets parameters by numeric id, calls evaluate(0) to turn them into field values,
// then calls apply_state or clear_buffers and reads the result back from GL or from the frame.
// Evaluate has to run before either of them, because a parameter change reaches the fields through
// it. The fixture's device must be initialised and activated before a test makes its first GL
// call.
class RenderGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_.set_headless(true);
        const Box2 box{{0, 0}, {32, 32}};
        device_.viewport()->set_layout(box);
        device_.viewport()->set_viewport(box);
        ASSERT_TRUE(device_.init(nullptr, nullptr, 123, kDeviceModeWindowed, 32, 32, 0, nullptr));
        device_.activate();
    }
    // The lookup result is cast unchecked and used at once, so the id must name an existing
    // IntParameter. The value is stored at time 0, the time the tests evaluate at.
    void set(uint32_t id, int32_t value) {
        static_cast<IntParameter*>(group_.find_parameter(id))->set_value(0, value);
    }
    static GLint integer(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    OpenGLDeviceC device_;
    RenderGizmoC group_;
};

TEST_F(RenderGroupTest, DefaultsSetTheirState) {
    glEnable(GL_ALPHA_TEST);  // "N/A" by default: must stay
    glEnable(GL_SCISSOR_TEST);
    // Scissoring and culling start out opposite to the group's defaults, so the checks below show
    // that apply_state really changed them.
    glDisable(GL_CULL_FACE);
    group_.evaluate(0);
    group_.apply_state();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(integer(GL_STENCIL_FUNC), GL_ALWAYS);
    // All bits: 0xFFFFFFFF, which GL reports as the largest signed integer.
    EXPECT_EQ(integer(GL_STENCIL_VALUE_MASK), 0x7FFFFFFF);
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT) << "\"GL_BACK\" culls front faces";
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(integer(GL_LINE_STIPPLE_PATTERN), 0xFFFF);
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST)) << "N/A left the alpha test as it was";
}

TEST_F(RenderGroupTest, NotApplicableLeavesStateAlone) {
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    for (uint32_t mask : {8u, 9u, 10u}) set(mask, -1);  // only "Alpha Color Mask" set
    set(3, -1);                                          // "Blending" N/A
    glEnable(GL_BLEND);
    group_.evaluate(0);
    group_.apply_state();
    GLboolean masks[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, masks);
    EXPECT_EQ(masks[0], GL_FALSE) << "no glColorMask call while any mask is N/A";
    EXPECT_EQ(masks[1], GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(RenderGroupTest, DestinationAlphaBecomesOneAndCullingFlips) {
    set(4, 7);  // Src: GL_DST_ALPHA
    set(5, 0);  // Dst: GL_ZERO
    set(46, 0);  // Culling "GL_FRONT": culls back faces
    set(2, 1);   // flat shading
    group_.evaluate(0);
    group_.apply_state();
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ZERO);
    // The swap of GL_DST_ALPHA for GL_ONE is written into the group's own field, so the field no
    // longer mirrors parameter 4 once the state has been applied.
    EXPECT_EQ(group_.fields().src_blend, GL_ONE) << "kept until the next evaluate";
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
}

TEST_F(RenderGroupTest, ClearsHonourTheScissor) {
    const float black[4] = {0, 0, 0, 1};
    device_.clear_device(kClearColor, black, 1, 0);
    set(6, 1);  // "Clear Color Buffer"
    static_cast<ColorParameter*>(group_.find_parameter(7))->set(0, {1, 0, 0, 1});
    group_.evaluate(0);
    // The box covers x 0 to 15 over the full height, so the clear turns the left half red and the
    // right half keeps the black from clear_device.
    glScissor(0, 0, 16, 32);
    glEnable(GL_SCISSOR_TEST);
    group_.clear_buffers();
    int width = 0, height = 0;
    const auto rgb = device_.read_frame(width, height);
    EXPECT_EQ(rgb[0], 255) << "inside the scissor";
    // At three bytes a pixel, 31 * 3 = 93 is the red byte of the last pixel in the first row. The
    // scissor spans the full height, so it makes no difference which row comes first.
    EXPECT_EQ(rgb[size_t(31) * 3], 0) << "outside the scissor";
}

}  // namespace
}  // namespace vistrada
