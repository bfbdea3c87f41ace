// Whole frames of documents: the order of layers and effects, the times they
// receive, nested scenes and scenes rendered into images.
#include <gtest/gtest.h>

#include "device/opengl_device.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/frame.h"
#include "player/framework_classes.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/scene_effect.h"
#include "player/scene_import.h"
#include "player/scene_to_image_import.h"
#include "player/time_segment.h"
#include "tests/render/pixels.h"
#include "tests/support/capture.h"
#include "tests/support/test_classes.h"
#include "tools/rendering/frame_renderer.h"

namespace vistrada {
namespace {

using testing::Frame;
using testing::QuadEffect;

// Builds small documents in code, renders whole frames off-screen and compares single pixels, the
// times effects recorded and the boxes they report. The add_ helpers create layers, quads and
// nested scenes and attach them, and FrameTest::render() draws the finished document at a tick.
// Positions are in layout units, which equal pixels because the frame has the composition's 80 x
// 60 size. The last test goes further and evaluates an importable directly, to look into the
// buffer it shares with another.
constexpr int kWidth = 80;
constexpr int kHeight = 60;

// on and off are given in the layer's own time and the offset is added to get the keys: offset
// 1000 with 0 and 500 gives keys at 1000 and 1500. Each new layer is placed beneath those added
// before.
Layer& add_layer(Composition& composition, int32_t offset = 0, int32_t on = 0, int32_t off = 1 << 30) {
    auto* layer = new Layer(&composition);
    layer->get_timesegment()->set_offset(offset);
    layer->get_timesegment()->add_key(on + offset);
    layer->get_timesegment()->add_key(off + offset);
    composition.append_layer(layer);
    return *layer;
}

// The times work as in add_layer(), one level down: offset 100 with 0 and 200 gives keys at 100
// and 300 in the layer's time. The effect also goes beneath the layer's earlier ones.
QuadEffect& add_quad(Layer& layer, Box2 rect, testing::Rgb colour, int32_t offset = 0, int32_t on = 0,
                     int32_t off = 1 << 30) {
    auto* effect = new QuadEffect();
    effect->rect = rect;
    // Bytes from 0 to 255 become floats from 0 to 1, so 255 gives exactly 1.
    effect->colour[0] = colour.r / 255.0f;
    effect->colour[1] = colour.g / 255.0f;
    effect->colour[2] = colour.b / 255.0f;
    effect->get_timesegment()->set_offset(offset);
    effect->get_timesegment()->add_key(on + offset);
    effect->get_timesegment()->add_key(off + offset);
    layer.append_effect(effect);
    return *effect;
}

// A nested composition of that size and background.
FileHandle* add_scene(Document& document, int width, int height, std::array<float, 4> background) {
    auto* scene = new SceneImport();
    scene->get_composition()->set_name("nested");
    scene->get_composition()->set_layout_size(width, height);
    scene->get_composition()->set_background_color(background);
    return document.file_list->add_importable(scene, -1);
}

// The cast is unchecked, so the handle must come from add_scene().
Composition& nested_of(FileHandle* handle) {
    return *static_cast<SceneImport*>(handle->get_importable())->get_composition();
}

// Parameters are reached by position, not by id: position and scale are the first two of gizmo 0,
// and the clear switch is the second of gizmo 1. The scene may be null, which one test uses.
SceneEffect& add_scene_effect(Layer& layer, FileHandle* scene, Vector2 position, Vector2 scale, int clear_layout) {
    auto* effect = new SceneEffect();
    effect->get_timesegment()->add_key(0);
    effect->get_timesegment()->add_key(1 << 30);
    effect->set_default_file(0, scene);
    static_cast<Vector2Parameter*>(effect->get_gizmo(0)->get_parameter(0))->set(0, {position.x, position.y});
    static_cast<Vector2Parameter*>(effect->get_gizmo(0)->get_parameter(1))->set(0, {scale.x, scale.y});
    static_cast<IntParameter*>(effect->get_gizmo(1)->get_parameter(1))->set_value(0, clear_layout);
    layer.append_effect(effect);
    return *effect;
}

class FrameTest : public ::testing::Test {
protected:
    FrameTest() {
        document_.devices->add(new OpenGLDeviceC());
        document_.composition->set_layout_size(kWidth, kHeight);
    }
    Frame render(int32_t tick) {
        // Opening waits for the first call so that a test can finish its document. This matters
        // for the pool of image buffers, which is built at that moment from the importables
        // already in the file list.
        if (!renderer_) {
            renderer_ = std::make_unique<tools::FrameRenderer>(document_);
            std::string error;
            EXPECT_TRUE(renderer_->open(0, 0, error)) << error;
        }
        Frame frame;
        frame.rgb = renderer_->render(tick, frame.width, frame.height);
        return frame;
    }

    Document document_;
    // Must stay below document_: members are destroyed in reverse order, so the renderer goes
    // before the document it was built on.
    std::unique_ptr<tools::FrameRenderer> renderer_;
};

TEST_F(FrameTest, FirstLayerAndFirstEffectAreOnTop) {
    Composition& composition = *document_.composition;
    Layer& top = add_layer(composition);
    add_quad(top, {{0, 0}, {40, 60}}, testing::kRed);    // first effect: on top
    add_quad(top, {{20, 0}, {60, 60}}, testing::kGreen);
    Layer& bottom = add_layer(composition);
    add_quad(bottom, {{0, 0}, {80, 30}}, testing::kBlue);
    // At (30, 10) all three quads overlap, at (50, 10) green and blue, at (70, 10) there is just
    // blue, and at (70, 50) none. Each sample thus removes one quad from the top of the stack.
    const Frame frame = render(0);
    EXPECT_EQ(frame.at(30, 10), testing::kRed) << "the first layer's first effect covers everything";
    EXPECT_EQ(frame.at(50, 10), testing::kGreen) << "the first layer covers the second";
    EXPECT_EQ(frame.at(70, 10), testing::kBlue);
    EXPECT_EQ(frame.at(70, 50), testing::kBlack) << "the background";
}

TEST_F(FrameTest, EffectsReceiveTheirOwnSegmentTime) {
    Layer& layer = add_layer(*document_.composition, 1000, 0, 500);
    QuadEffect& effect = add_quad(layer, {{0, 0}, {10, 10}}, testing::kRed, 100, 0, 200);
    // The effect is active in the layer's time from 100 to 300, which is 1100 to 1300 for the
    // composition, and receives t - 1000 - 100. So 1100, 1250 and 1299 give 0, 150 and 199. The
    // end is exclusive: 1300 records nothing, nor do the ticks at which the layer alone is active.
    for (int32_t t : {999, 1099, 1100, 1250, 1299, 1300, 1499, 1500}) render(t);
    EXPECT_EQ(effect.frames, (std::vector<int32_t>{0, 150, 199}));
}

TEST_F(FrameTest, SceneEffectDrawsItsNestedCompositionInItsBox) {
    FileHandle* scene = add_scene(document_, 40, 20, {0, 0, 1, 1});
    add_quad(add_layer(nested_of(scene)), {{0, 0}, {20, 20}}, testing::kRed);  // left half
    Layer& layer = add_layer(*document_.composition);
    // A 40 x 20 scene centred at (40, 30) covers x 20 to 60 and y 20 to 40. Its red left half
    // lands at x 20 to 40, so x = 45 would show the blue background if that were drawn.
    SceneEffect& effect = add_scene_effect(layer, scene, {40, 30}, {1, 1}, 0);
    const Frame frame = render(0);
    EXPECT_EQ(effect.get_bbox(), (Box2{{20, 20}, {60, 40}}));
    EXPECT_EQ(frame.at(25, 25), testing::kRed);
    EXPECT_EQ(frame.at(45, 25), testing::kBlack) << "no clear: the nested background is not drawn";
    EXPECT_EQ(frame.at(25, 45), testing::kBlack) << "nothing outside the box";
    EXPECT_TRUE(effect.hit_test({21, 39}));
    EXPECT_FALSE(effect.hit_test({19, 30}));
}

TEST_F(FrameTest, ClearLayoutFillsTheLayoutWithTheNestedBackground) {
    FileHandle* scene = add_scene(document_, 40, 20, {0, 0, 1, 1});
    // Scaled by 0.5 and 2, the scene's box is 20 x 40, from (30, 10) to (50, 50). Both samples lie
    // far outside it, so the clear reaches the whole layout of the outer composition.
    add_scene_effect(add_layer(*document_.composition), scene, {40, 30}, {0.5f, 2}, 1);
    const Frame frame = render(0);
    EXPECT_EQ(frame.at(2, 2), testing::kBlue);
    EXPECT_EQ(frame.at(77, 57), testing::kBlue);
}

TEST_F(FrameTest, SceneEffectWithoutASceneDrawsNothingAndKeepsAFiftyUnitBox) {
    Layer& layer = add_layer(*document_.composition);
    SceneEffect& effect = add_scene_effect(layer, nullptr, {10, 20}, {2, 1}, 1);
    const Frame frame = render(0);
    // The fallback size of 50 is scaled to 100 x 50 around (10, 20): x -40 to 60 and y -5 to 45.
    // The clear switch is on but has no effect without a scene.
    EXPECT_EQ(effect.get_bbox(), (Box2{{-40, -5}, {60, 45}}));
    EXPECT_EQ(frame.at(10, 20), testing::kBlack);
}

TEST_F(FrameTest, ASceneThatContainsItselfIsDrawnOnceAndSaidOnce) {
    // The scene has the size of the outer composition and is centred in it, so nested coordinates
    // equal outer ones and the green quad stays at 0 to 10.
    FileHandle* scene = add_scene(document_, 80, 60, {0, 0, 0, 1});
    Composition& nested = nested_of(scene);
    add_quad(add_layer(nested), {{0, 0}, {10, 10}}, testing::kGreen);
    add_scene_effect(add_layer(nested), scene, {40, 30}, {1, 1}, 0);  // itself
    add_scene_effect(add_layer(*document_.composition), scene, {40, 30}, {1, 1}, 0);
    testing::DebugCapture debug;
    Frame frame;
    // Three frames are drawn because the message must appear once in total, not once per frame.
    for (int i = 0; i < 3; ++i) frame = render(i);
    EXPECT_EQ(frame.at(5, 5), testing::kGreen);
    const std::string& said = debug.text();
    const size_t first = said.find("contains itself");
    EXPECT_NE(first, std::string::npos) << said;
    // The search starts one character after the first hit, so finding nothing means that there is
    // no second message.
    EXPECT_EQ(said.find("contains itself", first + 1), std::string::npos) << "said once: " << said;
}

TEST(SceneToImagePool, RoundsToThePowerOfTwoNearest) {
    struct Case {
        int a, expected;
    };
    // The step up comes before the midpoint: 383 gives 512 and 5 gives 8, though 256 and 4 are
    // closer, while 300 stays at 256 and 600 at 512. Zero and negative sizes give 0.
    for (const Case& c : {Case{800, 1024}, {600, 512}, {500, 512}, {1000, 1024}, {0, 0}, {1, 1}, {3, 4},
                          {6, 8}, {5, 8}, {300, 256}, {383, 512}, {-5, 0}})
        EXPECT_EQ(round_pow2(c.a), c.expected) << c.a;
}

TEST_F(FrameTest, ScenesToImageOfOnePowerOfTwoSizeShareABuffer) {
    // 800 x 600 and 1000 x 500 both round to 1024 x 512 and so share one buffer; 64 x 64 is
    // already a power of two and gets another.
    FileHandle* wide = add_scene(document_, 800, 600, {1, 0, 0, 1});
    FileHandle* wider = add_scene(document_, 1000, 500, {0, 1, 0, 1});
    FileHandle* small = add_scene(document_, 64, 64, {0, 0, 1, 1});
    auto* a = new SceneToImageImport();
    a->set_scene_file(wide);
    auto* b = new SceneToImageImport();
    b->set_scene_file(wider);
    auto* c = new SceneToImageImport();
    c->set_scene_file(small);
    auto* none = new SceneToImageImport();
    for (auto* importable : {a, b, c, none}) document_.file_list->add_importable(importable, -1);
    render(0);  // initialises: builds the pool

    EXPECT_EQ(a->pool_index(), b->pool_index());
    EXPECT_NE(a->pool_index(), c->pool_index());
    EXPECT_EQ(none->pool_index(), -1) << "without a scene, no buffer";
    ASSERT_NE(a->pool_buffer(), nullptr);
    EXPECT_EQ(a->pool_buffer(), b->pool_buffer());
    auto* viewport = static_cast<Viewport*>(a->pool_buffer()->query_interface(super_class::kViewport));
    EXPECT_EQ(viewport->get_width(), 1024);
    EXPECT_EQ(viewport->get_height(), 512);
    // The image still reports its scene's own size, 800 and not the buffer's 1024.
    EXPECT_EQ(a->get_data_width(), 800.0f);
    EXPECT_STREQ(b->get_info(), "1000 x 500");

    // Rendering the second scene leaves its picture in the shared buffer.
    add_quad(add_layer(nested_of(wider)), {{0, 0}, {500, 500}}, testing::kBlue);
    TimeContext time_context(120, 4, 8);
    // Evaluated directly and after render(), so that this scene is the last one drawn into the
    // buffer it shares with the first.
    b->eval_state(0, document_.devices.get(), &time_context);
    none->eval_state(0, document_.devices.get(), &time_context);  // nothing to draw: nothing happens
    std::vector<uint8_t> rgb(1024 * 512 * 3);
    b->pool_buffer()->read_pixels(kReadRgb, rgb.data());
    EXPECT_EQ((testing::Rgb{rgb[0], rgb[1], rgb[2]}), testing::kBlue) << "the left half of the scene";
    // The scene's 1000 units are stretched over 1024 columns, so the blue quad, 500 wide, ends at
    // column 512. Column 1000 lies beyond it and shows the green background.
    const size_t right = 1000;
    EXPECT_EQ((testing::Rgb{rgb[right * 3], rgb[right * 3 + 1], rgb[right * 3 + 2]}), testing::kGreen);
}

}  // namespace
}  // namespace vistrada
