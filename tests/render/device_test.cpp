// The OpenGL device, its viewport and GUI draw interface, and its off-screen
// buffers, drawing for real off-screen.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "device/opengl_buffer.h"
#include "device/opengl_device.h"
#include "device/opengl_gui_draw_interface.h"
#include "device/opengl_viewport.h"
#include "platform/gl_window.h"
#include "tests/render/pixels.h"
#include "tests/support/capture.h"

namespace vistrada {
namespace {

using testing::Frame;
using testing::Rgb;

// A device showing a 64 x 48 document in a window of the given size.
class DeviceTest : public ::testing::Test {
protected:
    // Must run before anything that draws or calls GL. It returns void because ASSERT_TRUE
    // requires that, and a failed init leaves this helper but does not stop the test that called
    // it.
    void open(int width = 64, int height = 48) {
        device_.set_headless(true);
        // The document stays 64 x 48 whatever window size is asked for, so a window of another
        // shape gets bars beside it.
        const Box2 document{{0, 0}, {64, 48}};
        device_.viewport()->set_layout(document);
        device_.viewport()->set_viewport(document);
        ASSERT_TRUE(device_.init(nullptr, nullptr, 123, kDeviceModeWindowed, width, height, 0, nullptr));
        device_.activate();
    }
    Frame frame() {
        Frame f;
        f.rgb = device_.read_frame(f.width, f.height);
        return f;
    }
    void clear(const float (&rgba)[4]) { device_.clear_device(kClearColor | kClearDepth | kClearStencil, rgba, 1, 0); }
    // A flat quad in layout units, drawn as effects draw.
    void quad(const Box2& box, Rgb colour) {
        // The viewport comes from the device's query and not from device_.viewport(), so that the
        // quad follows the current render target: after set_render_target(buffer) the query
        // answers with the buffer's viewport.
        Viewport& viewport = *static_cast<Viewport*>(device_.query_interface(super_class::kViewport));
        // The same box serves as the area and as the coordinate range, so vertices at its corners
        // fill exactly that area. Here max.y is passed before min.y, and z = 0 lies between -1 and
        // 1.
        viewport.set_ortho(box, box.min.x, box.max.x, box.max.y, box.min.y, -1, 1);
        glColor3ub(GLubyte(colour.r), GLubyte(colour.g), GLubyte(colour.b));
        glBegin(GL_QUADS);
        glVertex2f(box.min.x, box.min.y);
        glVertex2f(box.max.x, box.min.y);
        glVertex2f(box.max.x, box.max.y);
        glVertex2f(box.min.x, box.max.y);
        glEnd();
    }

    // gtest builds a new fixture for each test, so no GL state or window passes from one test to
    // the next.
    OpenGLDeviceC device_;
};

// Channels are exactly 0 or 1, so they read back as exact bytes and the tests can compare colours
// for equality.
constexpr float kBlackRgba[4] = {0, 0, 0, 1};
constexpr float kRedRgba[4] = {1, 0, 0, 1};

TEST_F(DeviceTest, OffersItsCompanionInterfaces) {
    open();
    EXPECT_EQ(device_.query_interface(super_class::kViewport), device_.viewport());
    EXPECT_NE(dynamic_cast<OpenGLGUIDrawInterfaceC*>(device_.query_interface(super_class::kGuiDraw)), nullptr);
    // Buffers are made by create_graphicsbuffer(), so asking for that interface gives null.
    EXPECT_EQ(device_.query_interface(super_class::kGraphicsBuffer), nullptr);
    EXPECT_EQ(device_.get_mode(), kDeviceModeWindowed);
    EXPECT_TRUE(device_.is_driver());
}

TEST_F(DeviceTest, EmbeddedModesAreRefusedWithADebugLine) {
    // The capture has to exist before init() runs to collect its message. open() is not used,
    // since the test needs a device that never got a window.
    testing::DebugCapture debug;
    device_.set_headless(true);
    EXPECT_FALSE(device_.init(nullptr, nullptr, 123, kDeviceModeChild, 64, 48, 0, nullptr));
    EXPECT_FALSE(device_.init(nullptr, nullptr, 123, 7, 64, 48, 0, nullptr));
    EXPECT_NE(debug.text().find("not supported"), std::string::npos);
    EXPECT_FALSE(device_.has_window());
}

TEST_F(DeviceTest, ClearsTheWholeWindowWhateverTheScissor) {
    open();
    clear(kBlackRgba);
    // The scissor covers 4 x 4 pixels in a corner, far from pixel (60, 40), which can turn red
    // only if the clear ignores the scissor.
    glScissor(0, 0, 4, 4);
    glEnable(GL_SCISSOR_TEST);
    device_.clear_device(kClearColor, kRedRgba, 1, 0);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor test is on again";
    EXPECT_EQ(frame().at(60, 40), testing::kRed);
    // Black is passed on purpose: if flag 8 were taken for a colour clear, the red pixel would
    // change.
    device_.clear_device(8, kBlackRgba, 1, 0);
    EXPECT_EQ(frame().at(60, 40), testing::kRed) << "flag 8 clears nothing";
}

TEST_F(DeviceTest, PushAndPopStateRestoreGlState) {
    open();
    GLdouble before[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    device_.push_state();
    // One change of each kind the test looks at: an enable flag, a write mask and the projection
    // matrix. The scale by 3 makes sure the matrix differs from the saved one.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScaled(3, 3, 3);
    // pop_state() starts with the modelview matrix current, so restoring just the current matrix
    // would leave the projection scaled.
    glMatrixMode(GL_MODELVIEW);
    device_.pop_state();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask) << "the depth mask saved by push_state is back";
    GLdouble after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    // Exact comparison of doubles works because the matrix is put back, not computed again.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(DeviceTest, EffectsStayInsideTheDocumentInAWiderWindow) {
    open(128, 48);  // twice the document's aspect: bars left and right
    // The height fits at one pixel per unit, which leaves 128 - 64 = 64 units of width, 32 on each
    // side: x runs from -32 to 96. Pixel x is therefore layout x + 32, and the document covers
    // pixels 32 to 95.
    EXPECT_EQ(device_.viewport()->get_layout(), (Box2{{-32, 0}, {96, 48}}));
    clear(kBlackRgba);
    // The quad reaches far past the window on all sides, so the black bars prove clipping to the
    // document and not just a small quad.
    quad({{-100, -100}, {200, 200}}, testing::kRed);
    const Frame f = frame();
    ASSERT_EQ(f.width, 128);
    EXPECT_EQ(f.at(31, 20), testing::kBlack) << "left bar";
    EXPECT_EQ(f.at(32, 20), testing::kRed);
    EXPECT_EQ(f.at(95, 47), testing::kRed);
    EXPECT_EQ(f.at(96, 20), testing::kBlack) << "right bar";
}

TEST_F(DeviceTest, QuadsLandAtTheirLayoutPositions) {
    open();
    clear(kBlackRgba);
    // The far edges are exclusive: x from 10 to 20 fills pixels 10 to 19, and y from 5 to 15 fills
    // rows 5 to 14.
    quad({{10, 5}, {20, 15}}, testing::kGreen);
    const Frame f = frame();
    EXPECT_EQ(f.at(10, 5), testing::kGreen);
    EXPECT_EQ(f.at(19, 14), testing::kGreen);
    EXPECT_EQ(f.at(20, 14), testing::kBlack);
    EXPECT_EQ(f.at(9, 5), testing::kBlack);
}

TEST_F(DeviceTest, BuffersDrawOffScreenAndReadBackEveryKind) {
    open();
    auto* buffer = static_cast<OpenGLBufferC*>(device_.create_graphicsbuffer());
    PluginPtr<GraphicsBuffer> owned(buffer);
    EXPECT_EQ(buffer->get_owner(), 1u) << "not usable before init";
    ASSERT_TRUE(buffer->init(1, 32, 16));
    EXPECT_EQ(buffer->get_owner(), 0u);

    // A buffer has its own viewport, which needs a layout before drawing. Here 32 x 16 units on 32
    // x 16 pixels make one unit one pixel.
    auto* buffer_viewport = static_cast<Viewport*>(buffer->query_interface(super_class::kViewport));
    const Box2 box{{0, 0}, {32, 16}};
    buffer_viewport->set_layout(box);
    buffer_viewport->set_viewport(box);
    EXPECT_EQ(device_.set_render_target(buffer), nullptr);
    EXPECT_EQ(device_.query_interface(super_class::kViewport), buffer_viewport) << "drawing uses the buffer's viewport";
    // Red, depth 1 and stencil 3 are the values read back later from the right half, which the
    // blue quad (x 0 to 16) leaves alone.
    device_.clear_device(kClearColor | kClearDepth | kClearStencil, kRedRgba, 1, 3);
    quad({{0, 0}, {16, 16}}, testing::kBlue);

    // read_pixels() is given no size, so each array must hold the full 512 pixels for its kind.
    // Rows of 96, 128 and 32 bytes are multiples of four, so GL's default row alignment adds no
    // padding.
    std::vector<uint8_t> rgb(32 * 16 * 3), rgba(32 * 16 * 4), alpha(32 * 16), stencil(32 * 16);
    std::vector<float> depth(32 * 16);
    buffer->read_pixels(kReadRgb, rgb.data());
    buffer->read_pixels(kReadRgba, rgba.data());
    buffer->read_pixels(kReadAlpha, alpha.data());
    buffer->read_pixels(kReadDepth, depth.data());
    buffer->read_pixels(kReadStencil, stencil.data());
    EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), testing::kBlue) << "bottom-left is the quad";
    // Column 31 of the first row is the last pixel of the cleared half; its red byte in the RGB
    // array is at 31 * 3 = 93.
    const size_t right = 31;
    EXPECT_EQ((Rgb{rgb[right * 3], rgb[right * 3 + 1], rgb[right * 3 + 2]}), testing::kRed);
    EXPECT_EQ(rgba[right * 4 + 3], 255);
    EXPECT_EQ(alpha[right], 255);
    EXPECT_EQ(depth[right], 1.0f);
    EXPECT_EQ(stencil[right], 3);
    uint8_t untouched[4] = {7, 7, 7, 7};
    buffer->read_pixels(0, untouched);
    buffer->read_pixels(6, untouched);
    EXPECT_EQ(untouched[0], 7) << "unknown kinds read nothing";

    buffer->flush();  // copies into the copy texture
    // glGetTexImage below reads whatever texture is bound, so this bind has to come before it, and
    // the flush before both, or the copy would lack the drawing.
    buffer->bind_texture(&device_);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), buffer->copy_texture());
    std::vector<uint8_t> copied(32 * 16 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, copied.data());
    EXPECT_EQ((Rgb{copied[0], copied[1], copied[2]}), testing::kBlue);

    // Going back to the window also makes the device answer with its own viewport again.
    EXPECT_EQ(device_.set_render_target(nullptr), nullptr);
    EXPECT_EQ(device_.query_interface(super_class::kViewport), device_.viewport());
}

TEST_F(DeviceTest, BuffersFailCleanly) {
    open();
    PluginPtr<GraphicsBuffer> buffer(device_.create_graphicsbuffer());
    EXPECT_FALSE(buffer->init(1, 0, 16));
    // 1 << 20 is a width of 1,048,576 pixels. After both failures get_owner() still gives 1, the
    // value of a buffer that was never initialised.
    EXPECT_FALSE(buffer->init(1, 1 << 20, 16)) << "larger than the GL allows";
    EXPECT_EQ(buffer->get_owner(), 1u);
    OpenGLBufferC orphan;  // without a device
    EXPECT_FALSE(orphan.init(1, 8, 8));
}

TEST_F(DeviceTest, GuiDrawsTextAndLayoutInLayoutUnits) {
    open();
    clear(kBlackRgba);
    auto& gui = *static_cast<OpenGLGUIDrawInterfaceC*>(device_.query_interface(super_class::kGuiDraw));
    gui.begin_draw();
    const float green[3] = {0, 1, 0};
    gui.draw_layout(green);
    EXPECT_EQ(frame().at(1, 1), testing::kGreen);
    gui.use_font(nullptr);
    // GL never gives out display list base 0, so a non-zero base means that the glyph lists were
    // built, even with a null font.
    EXPECT_NE(gui.font_list_base(), 0u);
    const float white[4] = {1, 1, 1, 1};
    gui.set_color(white);
    gui.draw_text({8, 20}, "I");
    const Frame f = frame();
    // Counts pure white pixels in the 8 x 8 block at the text position; the green layout and the
    // black background do not count. A low bound keeps the test independent of the glyph's exact
    // shape.
    int lit = 0;
    for (int y = 20; y < 28; ++y)
        for (int x = 8; x < 16; ++x) lit += f.at(x, y) == (Rgb{255, 255, 255});
    EXPECT_GT(lit, 3) << "the glyph's pixels are drawn";
}

}  // namespace
}  // namespace vistrada
