// The viewport's arithmetic and the choice of a full-screen display mode:
// where every effect draws, computed without a window.
#include <gtest/gtest.h>

#include "device/fullscreen_mode.h"
#include "device/viewport_math.h"

namespace vistrada {
namespace {

// A document of 800 x 600 in a window of 1600 x 600.
ViewportMath wide_window() {
    ViewportMath v;
    v.viewport = {{0, 0}, {800, 600}};
    // The layout takes the window's shape at the document's height: 1600 units wide, with the
    // extra 800 split as 400 on each side.
    v.set_layout(fit_layout(v.viewport, 1600, 600));
    v.set_dimension(0, 0, 1600, 600);
    return v;
}

TEST(ViewportMath, AWindowTwiceAsWideCentresTheDocument) {
    const ViewportMath v = wide_window();
    EXPECT_EQ(v.layout, (Box2{{-400, 0}, {1200, 600}}));
    EXPECT_DOUBLE_EQ(v.pixels_per_unit_x, 1.0);
    EXPECT_DOUBLE_EQ(v.units_per_pixel_y, 1.0);
    EXPECT_EQ(v.layout_to_client({0, 0}), (Vector2{400, 0}));
    EXPECT_EQ(v.client_to_layout({1200, 300}), (Vector2{800, 300}));
    // A tall window keeps the width and grows the height.
    EXPECT_EQ(fit_layout(v.viewport, 800, 1200), (Box2{{0, -300}, {800, 900}}));
}

TEST(ViewportMath, DegenerateSizesGiveZeroFactors) {
    struct Case {
        const char* what;
        int width, height;
        Box2 layout;
    };
    // One bad axis zeroes both: "height 1" has 100 pixels of width over 10 units, yet its x factor
    // must be 0 too.
    const Case cases[] = {
        {"width 0", 0, 100, {{0, 0}, {10, 10}}},
        {"width 1", 1, 100, {{0, 0}, {10, 10}}},
        {"height 1", 100, 1, {{0, 0}, {10, 10}}},
        {"empty layout", 100, 100, {{5, 5}, {5, 20}}},
    };
    for (const Case& c : cases) {
        ViewportMath v;
        v.set_layout(c.layout);
        v.set_dimension(0, 0, c.width, c.height);
        EXPECT_EQ(v.pixels_per_unit_x, 0.0) << c.what;
        EXPECT_EQ(v.units_per_pixel_y, 0.0) << c.what;
        EXPECT_EQ(v.layout_to_client({3, 4}), (Vector2{0, 0})) << c.what;
    }
}

TEST(ViewportMath, OrthoExtendsTheBoxMapToTheLayout) {
    ViewportMath v = wide_window();
    const Box2 box{{100, 100}, {300, 200}};
    // The four values are the box's own edges, so the map is the identity and the bounds come out
    // as the layout itself.
    v.ortho(box, 100, 300, 200, 100, -1, 1);
    EXPECT_DOUBLE_EQ(v.bounds[0], -400);
    EXPECT_DOUBLE_EQ(v.bounds[1], 1200);
    EXPECT_DOUBLE_EQ(v.bounds[2], 0);
    EXPECT_DOUBLE_EQ(v.bounds[3], 600);
    // In x, 200 units span 2, so a unit is 0.01. The layout starts 500 units before the box, -1 -
    // 5 = -6, and ends 900 past it, 1 + 9 = 10. In y a unit is 0.02: -1 - 100 * 0.02 = -3 and 1 +
    // 400 * 0.02 = 9.
    v.ortho(box, -1, 1, 1, -1, -1, 1);
    EXPECT_DOUBLE_EQ(v.bounds[0], -6);
    EXPECT_DOUBLE_EQ(v.bounds[1], 10);
    EXPECT_DOUBLE_EQ(v.bounds[2], -3);  // sy = 2 / 100
    EXPECT_DOUBLE_EQ(v.bounds[3], 9);
    EXPECT_EQ(v.projection_kind, kProjectionOrtho);
}

TEST(ViewportMath, PerspectiveSpansTheBoxWidthThroughItsCentre) {
    ViewportMath v;
    v.viewport = {{0, 0}, {101, 51}};
    v.set_layout(v.viewport);
    v.set_dimension(0, 0, 101, 51);
    // Half the width spans tan(45 degrees) = 1, so a unit is 2 / 101. The bounds lie 50.5 units
    // left and 49.5 right of the centre: -1 and 0.9802. In y a unit is 2 / 101 * (51/50) /
    // (101/100) = 0.019998, taken 25.5 and 24.5 times.
    v.perspective(v.viewport, 90, 1, 1, 100);
    EXPECT_NEAR(v.bounds[0], -1.0, 1e-6);
    EXPECT_NEAR(v.bounds[1], 0.9801980198, 1e-6);
    EXPECT_NEAR(v.bounds[2], -0.5099500049, 1e-6);
    EXPECT_NEAR(v.bounds[3], 0.4899519655, 1e-6);
    EXPECT_EQ(v.bounds[4], 1);
    EXPECT_EQ(v.bounds[5], 100);
    EXPECT_EQ(v.projection_kind, kProjectionPerspective);
}

TEST(ViewportMath, ScissorClampsIntoTheDocumentRectangle) {
    ViewportMath v = wide_window();
    v.clip_scissor({{-100, 50}, {300, 700}});
    // The scissor holds x, y, width and height in pixels. The box is cut to 0..300 by 50..600, and
    // the document's left edge is at pixel 400.
    EXPECT_EQ(v.scissor[0], 400);
    EXPECT_EQ(v.scissor[1], 50);
    EXPECT_EQ(v.scissor[2], 300);
    EXPECT_EQ(v.scissor[3], 550);
    v.clip_scissor({{900, 700}, {1000, 800}});  // wholly outside: no area
    EXPECT_EQ(v.scissor[2], 0);
    EXPECT_EQ(v.scissor[3], 0);
    v.set_dimension(10, 20, 1600, 600);  // the window origin moves the rectangle
    v.clip_scissor({{0, 0}, {800, 600}});
    EXPECT_EQ(v.scissor[0], 410);
    EXPECT_EQ(v.scissor[1], 20);
}

TEST(FullscreenMode, TheFirstFittingModeOfTheExactDepthFromIndexOne) {
    using platform::DisplayMode;
    const std::vector<DisplayMode> modes = {
        {640, 480, 32, 60, 0}, {800, 600, 16, 60, 1}, {800, 600, 32, 60, 2}, {1024, 768, 32, 60, 3}};
    struct Case {
        const char* what;
        int width, height, depth;
        int expected;  // driver index, -1: none
    };
    // 640 x 480 at 32 bits equals mode 0 but gets mode 2. 1024 x 600 passes over mode 2, which is
    // high enough but only 800 wide, and gets mode 3.
    const Case cases[] = {
        {"exact fit", 800, 600, 32, 2},
        {"index 0 is never a candidate", 640, 480, 32, 2},
        {"first fit, not the closest", 700, 500, 32, 2},
        {"depth must match exactly", 800, 600, 24, -1},
        {"other depth", 800, 600, 16, 1},
        {"larger than every mode", 1280, 1024, 32, -1},
        {"large enough in both directions", 1024, 600, 32, 3},
    };
    for (const Case& c : cases) {
        const auto mode = find_fullscreen_mode(modes, c.width, c.height, c.depth);
        EXPECT_EQ(mode ? mode->driver_index : -1, c.expected) << c.what;
    }
    const std::vector<DisplayMode> only = {{1024, 768, 24, 60, 0}};
    // Skipping index 0 here would leave no candidate, so a list of one mode is the exception to
    // that rule.
    const auto single = find_fullscreen_mode(only, 800, 600, 24);
    ASSERT_TRUE(single) << "a display's only mode is a candidate";
    EXPECT_EQ(single->width, 1024);
}

}  // namespace
}  // namespace vistrada
