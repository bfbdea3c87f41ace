// "Blur": the kernel as numbers, and frames in which a sharp edge below the
// effect becomes a gradient inside its rectangle only.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/blur/blur_kernel.h"
#include "player/file_list.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/scene_effect.h"
#include "player/scene_import.h"
#include "player/scene_to_image_import.h"
#include "player/time_context.h"
#include "player/time_segment.h"
#include "tests/modules/module_fixture.h"
#include "tests/support/test_classes.h"

namespace vistrada {
namespace {

using namespace testing;
using modules::BlurKernel;
using modules::make_blur_kernel;

float total_weight(const BlurKernel& k) {
    float sum = k.center;
    for (int i = 0; i < k.count; ++i) sum += 2.0f * k.weights[size_t(i)];
    return sum;
}

// The kernel applied to a step (0 left of x = 0, 1 from it on) as bilinear
// sampling reads it, at pixel centre x + 0.5.
float blurred_step(const BlurKernel& k, float x) {
    auto sample = [](float position) { return std::clamp(position + 0.5f, 0.0f, 1.0f); };  // linear between texels
    float sum = k.center * sample(x);
    for (int i = 0; i < k.count; ++i)
        sum += k.weights[size_t(i)] * (sample(x + k.offsets[size_t(i)]) + sample(x - k.offsets[size_t(i)]));
    return sum;
}

TEST(BlurKernel, WeighsToOneAndReachesItsRadius) {
    struct Case {
        float radius;
        int count;
        float spacing;
    };
    for (const Case& c : {Case{0.0f, 0, 1}, {0.49f, 0, 1}, {NAN, 0, 1}, {-3, 0, 1}, {1, 1, 1}, {8, 4, 1},
                          {8.5f, 5, 1}, {32, 16, 1}, {64, 16, 2}, {100, 16, 100.0f / 32}}) {
        const BlurKernel k = make_blur_kernel(c.radius);
        EXPECT_EQ(k.count, c.count) << c.radius;
        EXPECT_FLOAT_EQ(k.spacing, c.spacing) << c.radius;
        EXPECT_NEAR(total_weight(k), 1.0f, 1e-5f) << c.radius;
        for (int i = 0; i < k.count; ++i) {
            EXPECT_GT(k.weights[size_t(i)], 0.0f);
            if (i > 0) {
                EXPECT_GT(k.offsets[size_t(i)], k.offsets[size_t(i) - 1]) << c.radius;
                EXPECT_LT(k.weights[size_t(i)], k.weights[size_t(i) - 1]) << "a bell, falling outwards";
            }
        }
        if (k.count > 0) {
            EXPECT_LE(k.offsets[size_t(k.count) - 1], std::ceil(c.radius) + 0.01f) << c.radius;
        }
    }
}

TEST(BlurKernel, TurnsAStepIntoARampAsWideAsTheRadius) {
    const BlurKernel k = make_blur_kernel(8);
    EXPECT_NEAR(blurred_step(k, 0), 0.5f, 1e-4f) << "half way at the edge";
    EXPECT_NEAR(blurred_step(k, -0.5f) + blurred_step(k, 0.5f), 1.0f, 1e-4f) << "symmetric about it";
    EXPECT_NEAR(blurred_step(k, -12), 0.0f, 1e-4f);
    EXPECT_NEAR(blurred_step(k, 12), 1.0f, 1e-4f);
    for (float x = -10; x < 10; x += 0.5f) EXPECT_LE(blurred_step(k, x), blurred_step(k, x + 0.5f)) << x;
    EXPECT_GT(blurred_step(k, 2), 0.7f);
    EXPECT_LT(blurred_step(k, 2), 0.99f);
}

TEST(BlurPlan, ShrinksWideBlursAndKeepsTheirWidth) {
    struct Case {
        float radius;
        int factor;
    };
    for (const Case& c : {Case{0, 1}, {NAN, 1}, {-4, 1}, {1, 1}, {3.9f, 1}, {4, 2}, {7.9f, 2}, {8, 4}, {16, 8},
                          {300, 8}, {1e9f, 8}}) {
        const modules::BlurPlan plan = modules::plan_blur(c.radius, c.radius);
        EXPECT_EQ(plan.factor, c.factor) << c.radius;
        EXPECT_EQ(plan.reach_x, plan.reach_y);
        // Shrinking and enlarging add a blur of f / 2 pixels (one standard
        // deviation); with it the whole is the asked radius / 3.
        const double f = plan.factor;
        const double small_sigma = plan.reach_x / 3.0 * f;
        const double whole = std::sqrt(small_sigma * small_sigma + (plan.factor > 1 ? f * f / 4 : 0.0));
        const double asked = c.radius >= 0 ? std::min(double(c.radius), 4096.0) / 3.0 : 0.0;
        EXPECT_NEAR(whole, asked, 1e-3 * std::max(1.0, asked)) << c.radius;
    }
    const modules::BlurPlan uneven = modules::plan_blur(20, 9);
    EXPECT_EQ(uneven.factor, 4) << "from the smaller radius";
    EXPECT_GT(uneven.reach_x, uneven.reach_y);
}

// ---- Frames ------------------------------------------------------------------

class BlurFrames : public ModuleFrameTest {
protected:
    BlurFrames() {
        blur_layer_ = &add_layer(*document_.composition, "blur");
        picture_ = &add_layer(*document_.composition, "picture");
        blur_ = add_effect(registry_, *blur_layer_, kBlurId);
        EXPECT_NE(blur_, nullptr);
        set_rect(*blur_, 80, 60, 80, 60);  // (40, 30)-(120, 90)
        set_float(*blur_, blur_parameters::kRadius, 8);
    }
    // A white rectangle on the black background, below the blur.
    void white(Box2 rect, Layer* layer = nullptr) {
        auto* quad = new QuadEffect();
        quad->rect = rect;
        quad->get_timesegment()->add_key(0);
        quad->get_timesegment()->add_key(1 << 30);
        (layer ? *layer : *picture_).append_effect(quad);
    }

    Layer* blur_layer_;
    Layer* picture_;
    Effect* blur_ = nullptr;
};

TEST_F(BlurFrames, ASharpEdgeBecomesAGradientInsideTheRectangleOnly) {
    white({{80, 0}, {160, 120}});  // right half
    const Frame frame = render(0);
    for (int y : {35, 60, 85}) {
        for (int x = 41; x < 119; ++x) EXPECT_LE(frame.at(x, y).r, frame.at(x + 1, y).r) << x << "," << y;
        EXPECT_GT(frame.at(77, y).r, 10) << y;
        EXPECT_LT(frame.at(82, y).r, 245) << y;
        EXPECT_NEAR(frame.at(79, y).r + frame.at(80, y).r, 255, 8) << "symmetric about the edge";
        EXPECT_EQ(frame.at(50, y), kBlack) << "beyond the radius nothing changes";
        EXPECT_EQ(frame.at(110, y), (Rgb{255, 255, 255}));
    }
    for (int y : {0, 29, 90, 119}) {
        EXPECT_EQ(frame.at(79, y), kBlack) << "outside: still sharp at " << y;
        EXPECT_EQ(frame.at(80, y), (Rgb{255, 255, 255})) << y;
    }
}

TEST_F(BlurFrames, BlursAlongYToo) {
    white({{0, 60}, {160, 120}});  // top half
    const Frame frame = render(0);
    EXPECT_GT(frame.at(80, 57).r, 10);
    EXPECT_LT(frame.at(80, 62).r, 245);
    for (int y = 31; y < 89; ++y) EXPECT_LE(frame.at(80, y).r, frame.at(80, y + 1).r) << y;
    EXPECT_EQ(frame.at(20, 59), kBlack) << "outside";
    EXPECT_EQ(frame.at(20, 60), (Rgb{255, 255, 255}));
}

TEST_F(BlurFrames, NothingFromOutsideTheRectangleBleedsIn) {
    white({{0, 0}, {40, 120}});  // ends exactly at the rectangle's left side
    const Frame frame = render(0);
    EXPECT_EQ(frame.at(40, 60), kBlack);
    EXPECT_EQ(frame.at(39, 60), (Rgb{255, 255, 255}));
}

TEST_F(BlurFrames, StrengthMixesTheBlurWithThePicture) {
    white({{80, 0}, {160, 120}});
    const int blurred = render(0).at(78, 60).r;
    set_float(*blur_, blur_parameters::kStrength, 0.5f);
    EXPECT_NEAR(render(0).at(78, 60).r, blurred / 2, 2);
    set_float(*blur_, blur_parameters::kStrength, 0.0f);
    const Frame none = render(0);
    EXPECT_EQ(none.at(79, 60), kBlack);
    EXPECT_EQ(none.at(80, 60), (Rgb{255, 255, 255}));
    set_float(*blur_, blur_parameters::kStrength, 1.0f);
    set_float(*blur_, blur_parameters::kRadius, 0.0f);
    EXPECT_EQ(render(0).at(79, 60), kBlack);
    animate_float(*blur_, blur_parameters::kRadius, {{0, 0}, {100, 8}});
    EXPECT_EQ(render(0).at(79, 60), kBlack) << "radius 0 at tick 0";
    EXPECT_EQ(render(100).at(78, 60).r, blurred) << "radius 8 at tick 100";
}

// Inside a nested scene drawn at half size, the rectangle and the radius
// follow the nested layout's mapping onto the window's pixels.
TEST_F(BlurFrames, FollowsTheLayoutInsideANestedScene) {
    // The blur moves into a nested composition of the same size.
    auto* scene = new SceneImport();
    Composition& nested = *scene->get_composition();
    nested.set_layout_size(kWidth, kHeight);
    FileHandle* handle = document_.file_list->add_importable(scene, -1);
    Layer& nested_blur = add_layer(nested, "blur");
    Effect* inner = add_effect(registry_, nested_blur, kBlurId);
    ASSERT_NE(inner, nullptr);
    set_rect(*inner, 80, 60, 80, 60);
    set_float(*inner, blur_parameters::kRadius, 8);
    white({{80, 0}, {160, 120}}, &add_layer(nested, "picture"));
    set_float(*blur_, blur_parameters::kStrength, 0.0f);  // the outer blur is off

    auto* effect = new SceneEffect();
    effect->get_timesegment()->add_key(0);
    effect->get_timesegment()->add_key(1 << 30);
    effect->set_default_file(0, handle);
    static_cast<Vector2Parameter*>(effect->get_gizmo(0)->get_parameter(1))->set(0, {0.5f, 0.5f});
    static_cast<Vector2Parameter*>(effect->get_gizmo(0)->get_parameter(0))->set(0, {80, 60});
    static_cast<IntParameter*>(effect->get_gizmo(1)->get_parameter(1))->set_value(0, 0);
    picture_->append_effect(effect);

    // The nested layout covers (40, 30)-(120, 90); its blur rectangle
    // (60, 45)-(100, 75), with a reach of 4 pixels.
    const Frame frame = render(0);
    EXPECT_GT(frame.at(78, 60).r, 10);
    EXPECT_LT(frame.at(81, 60).r, 245);
    EXPECT_EQ(frame.at(74, 60), kBlack) << "4 pixels reach";
    EXPECT_EQ(frame.at(79, 42), kBlack) << "above the rectangle: sharp";
    EXPECT_EQ(frame.at(80, 42), (Rgb{255, 255, 255}));
}

// Drawn into an off-screen buffer ("Scene to Image"), the blur reads and
// writes the buffer and leaves the drawing target as it found it.
TEST_F(BlurFrames, BlursInsideAnOffScreenBuffer) {
    auto* scene = new SceneImport();
    Composition& nested = *scene->get_composition();
    nested.set_layout_size(kWidth, kHeight);  // a 128 x 128 buffer
    FileHandle* handle = document_.file_list->add_importable(scene, -1);
    Effect* inner = add_effect(registry_, add_layer(nested, "blur"), kBlurId);
    ASSERT_NE(inner, nullptr);
    set_rect(*inner, 80, 60, 80, 60);
    set_float(*inner, blur_parameters::kRadius, 8);
    white({{80, 0}, {160, 120}}, &add_layer(nested, "picture"));
    auto* image = new SceneToImageImport();
    image->set_scene_file(handle);
    document_.file_list->add_importable(image, -1);
    white({{0, 0}, {80, 120}});  // the window's own picture: white left half

    render(0);  // initialises: builds the buffer pool
    TimeContext time(120, 4, 8);
    image->eval_state(0, document_.devices.get(), &time);
    ASSERT_NE(image->pool_buffer(), nullptr);
    std::vector<uint8_t> rgb(128 * 128 * 3);
    image->pool_buffer()->read_pixels(kReadRgb, rgb.data());
    auto at = [&](int x, int y) { return int(rgb[(size_t(y) * 128 + size_t(x)) * 3]); };
    // Nested x 80 is buffer column 64; rows 32..95 are inside the blur.
    EXPECT_GT(at(62, 64), 10);
    EXPECT_LT(at(65, 64), 245);
    EXPECT_EQ(at(40, 64), 0);
    EXPECT_EQ(at(63, 10), 0) << "below the rectangle: sharp";
    EXPECT_EQ(at(64, 10), 255);

    // The window draws on: its own picture under its own blur.
    const Frame frame = render(0);
    EXPECT_EQ(frame.at(50, 60), (Rgb{255, 255, 255}));
    EXPECT_EQ(frame.at(110, 60), kBlack);
    EXPECT_NEAR(frame.at(79, 60).r + frame.at(80, 60).r, 255, 8);
}

}  // namespace
}  // namespace vistrada
