// The extended image effect drawn off-screen: free corners, the border, the
// render group and blurred copies (without an image: flat 50 x 50 quads in
// the fill colour).
#include <gtest/gtest.h>

#include "device/opengl_device.h"
#include "effects/blur_gizmo.h"
#include "effects/border_gizmo.h"
#include "effects/extended_image_effect.h"
#include "effects/render_gizmo.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tests/render/pixels.h"
#include "tests/support/document_fixture.h"
#include "tools/rendering/frame_renderer.h"

namespace vistrada {
namespace {

using testing::Frame;

// Draws one extended image effect in a 100 x 100 document and checks both the pixels and the
// geometry the effect reports. The fixture builds the document, the set_ helpers write parameter
// values at time 0, and frame() renders. Tests read copies() and get_bbox() after frame(), so that
// they see the geometry of the picture just drawn. The helpers cast the found parameter without a
// check, so the id must exist in that gizmo and have the matching type.
void set_int(Gizmo& gizmo, uint32_t id, int32_t value) {
    static_cast<IntParameter*>(gizmo.find_parameter(id))->set_value(0, value);
}
void set_vector(Gizmo& gizmo, uint32_t id, float x, float y) {
    static_cast<Vector2Parameter*>(gizmo.find_parameter(id))->set(0, {x, y});
}
void set_colour(Gizmo& gizmo, uint32_t id, float r, float g, float b, float a = 1) {
    static_cast<ColorParameter*>(gizmo.find_parameter(id))->set(0, {r, g, b, a});
}

class ExtendedImageTest : public ::testing::Test {
protected:
    // Layer and effect are both switched on from tick 0 to 1 << 30, so the ticks used here fall
    // inside their segments. With the position at (50, 50) and a half size of 25, the plain quad
    // covers 25 to 75 on both axes.
    ExtendedImageTest() {
        document_.devices->add(new OpenGLDeviceC());
        document_.composition->set_layout_size(100, 100);
        auto* layer = new Layer(document_.composition.get());
        layer->get_timesegment()->add_key(0);
        layer->get_timesegment()->add_key(1 << 30);
        effect_ = new ExtendedImageEffectC();
        effect_->get_timesegment()->add_key(0);
        effect_->get_timesegment()->add_key(1 << 30);
        layer->append_effect(effect_);
        document_.composition->append_layer(layer);
        set_vector(transform(), 0, 50, 50);            // centred
        set_colour(attributes(), 0, 1, 0, 0);          // red fill
        set_int(render(), 45, 0);                      // CullFace off: the quad faces away
    }
    // Parameter ids count per gizmo, so the same id means different things: id 0 is the position
    // in transform(), the fill colour in attributes() and the on switch in border() and blur().
    Gizmo& transform() { return *effect_->get_gizmo(0); }
    Gizmo& attributes() { return *effect_->get_gizmo(1); }
    Gizmo& render() { return *effect_->get_gizmo(2); }
    Gizmo& border() { return *effect_->get_gizmo(3); }
    Gizmo& blur() { return *effect_->get_gizmo(4); }

    Frame frame(int32_t tick = 0) {
        // The renderer is opened at the first frame, after the test has set its first parameters.
        // Later calls reuse it and show changes made in between.
        if (!renderer_) {
            renderer_ = std::make_unique<tools::FrameRenderer>(document_);
            std::string error;
            EXPECT_TRUE(renderer_->open(0, 0, error)) << error;
        }
        Frame f;
        f.rgb = renderer_->render(tick, f.width, f.height);
        return f;
    }

    Document document_;
    ExtendedImageEffectC* effect_;
    // Declared after document_ so that it is destroyed first, while the document it was built on
    // still exists.
    std::unique_ptr<tools::FrameRenderer> renderer_;
};

TEST_F(ExtendedImageTest, DrawsAFiftyUnitQuadWithoutAnImage) {
    const Frame f = frame();
    // Samples lie at least one pixel away from the edges at 25 and 75, so the result does not hang
    // on how an edge pixel is rounded.
    EXPECT_EQ(f.at(26, 26), testing::kRed);
    EXPECT_EQ(f.at(73, 73), testing::kRed);
    EXPECT_EQ(f.at(24, 50), testing::kBlack);
    EXPECT_EQ(effect_->get_bbox(), (Box2{{25, 25}, {75, 75}}));
    ASSERT_EQ(effect_->copies().size(), 1u);
    EXPECT_TRUE(effect_->hit_test({30, 30}));
}

TEST_F(ExtendedImageTest, TheRenderGroupsDefaultsCullTheQuad) {
    set_int(render(), 45, 1);  // "CullFace" on, "Culling" GL_BACK culls front faces
    EXPECT_EQ(frame().at(50, 50), testing::kBlack);
    // The frame before had culling on, so red here also shows that this state does not carry over
    // to the next frame.
    set_int(render(), 45, -1);
    EXPECT_EQ(frame().at(50, 50), testing::kRed) << "N/A leaves culling as the frame began";
}

TEST_F(ExtendedImageTest, ShiftsMoveSingleCorners) {
    set_vector(transform(), 5, 10, 20);  // "UR Shift"
    frame();
    const auto& quad = effect_->copies().at(0).image;
    // 50 + 25 + 10 = 85 and 50 + 25 + 20 = 95. Corners 0 and 3, at the left, must keep their
    // places.
    EXPECT_EQ(quad[2], (Vector2{85, 95})) << "upper right: (hw + 10, hh + 20) from the position";
    EXPECT_EQ(quad[0], (Vector2{25, 25}));
    EXPECT_EQ(quad[3], (Vector2{25, 75}));
}

TEST_F(ExtendedImageTest, TheBorderIsDrawnBehindTheImage) {
    set_int(border(), 0, 1);
    // A width of 5 grows the box from 25..75 to 20..80, so x = 22 lies in the border and x = 19
    // outside it.
    set_int(border(), 2, 5);
    set_colour(border(), 1, 0, 0, 1);
    const Frame f = frame();
    EXPECT_EQ(f.at(22, 50), testing::kBlue) << "5 units outside the image";
    EXPECT_EQ(f.at(19, 50), testing::kBlack);
    EXPECT_EQ(f.at(50, 50), testing::kRed) << "the image on top";
    EXPECT_EQ(effect_->get_bbox(), (Box2{{20, 20}, {80, 80}}));
    EXPECT_TRUE(effect_->hit_test({21, 21})) << "the outer quad";

    // The clear falls between border and image: it replaces the blue border with green, and the
    // red image is drawn over it afterwards.
    set_int(render(), 6, 1);  // the colour clear runs after the border
    set_colour(render(), 7, 0, 1, 0);
    const Frame cleared = frame();
    EXPECT_EQ(cleared.at(22, 50), testing::kGreen) << "the clear erased the border inside the box";
    EXPECT_EQ(cleared.at(50, 50), testing::kRed);
}

TEST_F(ExtendedImageTest, BlurCopiesAreDrawnHighestIndexFirst) {
    set_int(blur(), 0, 1);
    // Two steps over the range of 100 are 50 apart: -50 + 0 * 50 = -50 and -50 + 1 * 50 = 0. Copy
    // 0 therefore spans x -25 to 25 and copy 1 spans 25 to 75.
    set_int(blur(), 14, 1);  // Move X, 2 frames, -50 ... 50: moves -50 and 0
    set_int(blur(), 18, kStepLinear);
    set_int(blur(), 20, kStepLinear);
    const Frame f = frame();
    ASSERT_EQ(effect_->copies().size(), 2u);
    // Copy 0 takes the first step (-50) and comes last in the list, on top.
    EXPECT_EQ(effect_->copies().back().image[0], (Vector2{-25, 25}));
    EXPECT_EQ(effect_->copies().back().colour[3], 1.0f);
    EXPECT_FLOAT_EQ(effect_->copies().front().colour[3], 0.9f);
    EXPECT_EQ(effect_->get_bbox(), (Box2{{-25, 25}, {75, 75}}));
    // x = 10 lies in copy 0 alone and x = 60 in copy 1 alone, so each sample proves that one copy
    // was drawn.
    EXPECT_EQ(f.at(10, 50), testing::kRed);
    EXPECT_EQ(f.at(60, 50), testing::kRed) << "copy 1, alpha 0.9 without blending";
}

TEST_F(ExtendedImageTest, RoundTripsThroughADocument) {
    set_int(border(), 0, 1);
    set_int(blur(), 0, 1);
    set_int(blur(), 7, 1);
    set_vector(transform(), 7, -3, 4);
    // Values are changed in three gizmos first, so that the file does not hold just defaults.
    const auto bytes = testing::save_to_bytes(document_);
    ClassRegistry registry;
    testing::register_test_classes(registry);
    // The effect's class is added to the test classes so that the loader can create it from the
    // file.
    registry.register_class(ExtendedImageEffectC::descriptor());
    Document loaded;
    ASSERT_EQ(load_document_memory(bytes.data(), bytes.size(), registry, loaded), 0u);
    // Equal bytes show that what save() writes is read back in full; a value that is not written
    // at all would go unnoticed here.
    EXPECT_EQ(testing::save_to_bytes(loaded), bytes);
}

}  // namespace
}  // namespace vistrada
