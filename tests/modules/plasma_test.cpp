// "Plasma Effect": the picture as a pure function of its look, and frames
// drawn through the module.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "modules/plasma/plasma_field.h"
#include "player/layer.h"
#include "tests/modules/module_fixture.h"

namespace vistrada {
namespace {

using namespace testing;
using modules::PlasmaLook;

// Checks the plasma at two levels. The field tests call the palette and picture functions directly
// and compare raw RGBA bytes; the frame tests put the effect on a layer of a composition with a
// blue background and read pixels of the rendered frame. Both levels require a picture to follow
// from its parameters and time alone, so they render other times in between and compare again.
constexpr int kSize = 64;

// Returns tightly packed rows of four bytes per pixel, 64 * 64 * 4 = 16384 bytes. Tests compare
// these vectors as a whole, so one differing byte counts.
std::vector<uint8_t> picture(const PlasmaLook& look) {
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
    modules::render_plasma(look, kSize, kSize, rgba.data());
    return rgba;
}

PlasmaLook three_colours() {
    PlasmaLook look;
    // Each colour owns one channel, so a palette entry shows directly which colours it mixes. Only
    // the third is translucent, which lets the alpha be followed as well.
    look.colors = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}}};
    return look;
}

TEST(PlasmaField, ThePaletteCyclesThroughTheThreeColours) {
    const modules::Palette palette = modules::make_palette(three_colours().colors);
    EXPECT_EQ(palette[0], (std::array<uint8_t, 4>{255, 0, 0, 255}));
    // Entry 85.33 is colour 2 exactly; its neighbours are almost it.
    EXPECT_GE(palette[85][1], 250);
    EXPECT_GE(palette[171][2], 250);
    // Two thirds of 256 is 170.67, so entry 171 lies next to colour 3. Its alpha 0.5 becomes
    // 127.5, rounded to 128, while its blue stays near 255 and is therefore not scaled by the
    // alpha.
    EXPECT_EQ(palette[171][3], 128) << "the colours' alpha is blended too";
    EXPECT_GE(palette[255][0], 250) << "back to colour 1 at the end";
    for (const auto& entry : palette) EXPECT_GE(int(entry[0]) + entry[1] + entry[2], 127) << "no dark seams";
}

TEST(PlasmaField, APictureDependsOnItsLookAlone) {
    PlasmaLook look = three_colours();
    look.seconds = 12.5;
    const auto first = picture(look);
    PlasmaLook other = look;
    // The same look at another time is drawn in between, so a buffer or phase kept from that call
    // would show up in the next comparison.
    other.seconds = 3.0;
    (void)picture(other);
    EXPECT_EQ(picture(look), first) << "nothing carries over from one picture to the next";

    EXPECT_NE(picture(other), first) << "time moves the waves";
    other = look;
    other.scale = 2.0f;
    EXPECT_NE(picture(other), first) << "the scale widens them";

    std::set<std::array<uint8_t, 4>> distinct;
    for (size_t i = 0; i < first.size(); i += 4) distinct.insert({first[i], first[i + 1], first[i + 2], first[i + 3]});
    EXPECT_GT(distinct.size(), 100u) << "a plasma, not a flat fill";
}

TEST(PlasmaField, LateAndOddTimesStayExact) {
    PlasmaLook look = three_colours();
    for (double seconds : {1e6, -1e6, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
        look.seconds = seconds;
        const auto rgba = picture(look);
        // The set is filled from every byte of the picture, so it holds values of all four
        // channels. More than ten different ones mean that even NaN or infinite seconds still give
        // a varied picture.
        std::set<uint8_t> reds(rgba.begin(), rgba.end());
        EXPECT_GT(reds.size(), 10u) << seconds;
    }
}

// ---- Frames ------------------------------------------------------------------

class PlasmaFrames : public ModuleFrameTest {
protected:
    PlasmaFrames() {
        document_.composition->set_background_color({0, 0, 1, 1});
        plasma_ = add_effect(registry_, add_layer(*document_.composition), kPlasmaId);
        EXPECT_NE(plasma_, nullptr);
        // The rectangle is given by centre and size: 80 - 80 / 2 = 40 and 60 - 60 / 2 = 30 are its
        // left and top edges.
        set_rect(*plasma_, 80, 60, 80, 60);  // (40, 30)-(120, 90)
    }
    Effect* plasma_ = nullptr;
};

const Rgb kBackground{0, 0, 255};

TEST_F(PlasmaFrames, FillsItsRectangleWithAMovingPlasmaAndNothingElse) {
    const Frame frame = render(1000);
    std::set<std::array<int, 3>> inside;
    // Steps of 3 from one pixel inside the edges give 26 * 20 = 520 samples, of which more than 50
    // must differ.
    for (int y = 31; y < 89; y += 3)
        for (int x = 41; x < 119; x += 3) {
            const Rgb c = frame.at(x, y);
            EXPECT_NE(c, kBackground) << x << "," << y;
            inside.insert({c.r, c.g, c.b});
        }
    EXPECT_GT(inside.size(), 50u) << "the pixels vary";
    // Columns 39 and 120 are the first ones outside, since the right edge is exclusive. Column 80
    // below covers the rows above and under the rectangle.
    for (int x : {0, 39, 120, 159})
        for (int y : {0, 29, 60, 90, 119}) EXPECT_EQ(frame.at(x, y), kBackground) << x << "," << y;
    for (int y : {0, 29, 90, 119}) EXPECT_EQ(frame.at(80, y), kBackground) << y;
    EXPECT_NE(render(3000).rgb, frame.rgb) << "it moves";
}

TEST_F(PlasmaFrames, AFrameIsTheSameWhateverCameBefore) {
    const Frame at_1000 = render(1000);
    render(50000);
    render(7);
    EXPECT_EQ(render(1000).rgb, at_1000.rgb);
}

TEST_F(PlasmaFrames, OpacityMixesWithWhatIsBelow) {
    // Three equal colours make every palette entry the same, so the exact pixel is known wherever
    // the waves stand.
    set_color(*plasma_, plasma_parameters::kColor1, {1, 1, 0, 1});
    set_color(*plasma_, plasma_parameters::kColor2, {1, 1, 0, 1});
    set_color(*plasma_, plasma_parameters::kColor3, {1, 1, 0, 1});
    EXPECT_EQ(render(0).at(80, 60), (Rgb{255, 255, 0}));
    set_float(*plasma_, plasma_parameters::kOpacity, 0.5f);
    const Rgb half = render(0).at(80, 60);
    // Half of yellow (255, 255, 0) over blue (0, 0, 255) is 127.5 in each channel; the tolerance
    // of 2 allows for rounding.
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.g, 128, 2);
    EXPECT_NEAR(half.b, 128, 2);
    set_float(*plasma_, plasma_parameters::kOpacity, 0.0f);
    EXPECT_EQ(render(0).at(80, 60), kBackground);
}

TEST_F(PlasmaFrames, AnimatedParametersTakeEffectAtTheirTicks) {
    set_color(*plasma_, plasma_parameters::kColor1, {0, 1, 0, 1});
    set_color(*plasma_, plasma_parameters::kColor2, {0, 1, 0, 1});
    set_color(*plasma_, plasma_parameters::kColor3, {0, 1, 0, 1});
    animate_float(*plasma_, plasma_parameters::kOpacity, {{0, 0.0f}, {1000, 1.0f}});
    EXPECT_EQ(render(0).at(80, 60), kBackground);
    EXPECT_EQ(render(1000).at(80, 60), (Rgb{0, 255, 0}));
}

}  // namespace
}  // namespace vistrada
