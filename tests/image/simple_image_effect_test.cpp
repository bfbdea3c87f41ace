// "VLM Simple Image" without a GL context: its parameters, geometry, hit
// test, storage and the "Attributes" change notification.
#include <gtest/gtest.h>

#include "effects/image_attributes_gizmo.h"
#include "effects/image_map.h"
#include "effects/image_quad.h"
#include "effects/png_importer.h"
#include "effects/simple_image_effect.h"
#include "launcher/carried_classes.h"
#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/controller.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tests/support/image_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_classes.h"

namespace vistrada {
namespace {

// An importable of the image map interface: two named maps.
class TestImageMaps : public ImageMapImportable {
public:
    PluginObject* create() override { return new TestImageMaps(); }
    DataObject* create_child(DataObject*) override { return new TestImageMaps(); }
    // The maps are not stored: save writes nothing and reports success, and load skips whatever
    // chunks it is given.
    uint32_t save(ChunkWriter*) override { return 0; }
    uint32_t load(ChunkReader* reader) override { return reader->skip_chunks(); }
    const char* get_filename() override { return "maps"; }
    SuperClassId get_super_class_id() override { return kImageMapSuperClass; }
    ClassId get_class_id() override { return {0x7E570010, 1}; }
    const char* get_class_name() override { return "Test Image Maps"; }
    const char* get_info() override { return "2 maps"; }
    uint16_t get_map_count() override { return 2; }
    const char* get_map_name(int index) override { return index == 0 ? "left" : index == 1 ? "right" : nullptr; }
    const uint16_t* get_map_corners(int index) override {
        // Four x, y corners for each map: two 20 x 20 squares side by side. The table is static
        // because callers get a bare pointer into it, which must outlive the call.
        static const uint16_t kCorners[2][8] = {{0, 0, 20, 0, 20, 20, 0, 20}, {20, 0, 40, 0, 40, 20, 20, 20}};
        return index == 0 || index == 1 ? kCorners[index] : nullptr;
    }
};

Vector2Parameter& vector_parameter(SimpleImageEffectC& effect, uint32_t id) {
    // The cast is not checked, so id must name one of the Transform gizmo's two-component
    // parameters: Position, Pivot or Scale. Rotation is a FloatParameter.
    return static_cast<Vector2Parameter&>(*effect.get_gizmo(0)->find_parameter(id));
}

// Sets the four Transform parameters at time 0. They are not animated here, so the values can be
// read back with constant(), as the storage test does; the geometry tests call do_frame next to
// turn them into corners and a box.
void place(SimpleImageEffectC& effect, Vector2 position, Vector2 pivot, float rotation, Vector2 scale) {
    vector_parameter(effect, SimpleImageEffectC::kPosition).set(0, {position.x, position.y});
    vector_parameter(effect, SimpleImageEffectC::kPivot).set(0, {pivot.x, pivot.y});
    static_cast<FloatParameter&>(*effect.get_gizmo(0)->find_parameter(SimpleImageEffectC::kRotation)).set(0, {rotation});
    vector_parameter(effect, SimpleImageEffectC::kScale).set(0, {scale.x, scale.y});
}

TEST(SimpleImageEffect, DescriptorAndParameters) {
    PluginClass::ClassDescC& d = *SimpleImageEffectC::descriptor();
    EXPECT_EQ(d.get_classtype(), 1u);
    EXPECT_EQ(d.get_class_id(), (ClassId{0x66600000, 0x10}));
    EXPECT_EQ(d.get_super_class_id(), SuperClassId{0x1000000});
    EXPECT_STREQ(d.get_name(), "VLM Simple Image");
    EXPECT_STREQ(d.get_description(), "VLM Simple Image Effect");
    EXPECT_EQ(d.get_ext_count(), 0);
    ASSERT_EQ(d.get_required_device_driver_count(), 1);
    EXPECT_EQ(*d.get_required_device_driver(0), (ClassId{0, 10000}));

    SimpleImageEffectC effect;
    EXPECT_STREQ(effect.get_class_name(), "VLM Simple Image");
    ASSERT_EQ(effect.get_gizmo_count(), 2);
    EXPECT_STREQ(effect.get_gizmo(0)->get_name(), "Transform");
    EXPECT_STREQ(effect.get_gizmo(1)->get_name(), "Attributes");
    EXPECT_EQ(effect.get_gizmo(1)->get_flag_argument(), 1u);
    EXPECT_EQ(effect.get_gizmo(2), nullptr);
    struct Expected {
        int gizmo;
        uint32_t id;
        const char* name;
        uint32_t type;
        uint32_t style;
    };
    const Expected table[] = {
        {0, 0, "Position", kParameterVector2, 0x81}, {0, 1, "Pivot", kParameterVector2, 0x301},
        {0, 2, "Rotation", kParameterFloat, 0x41},   {0, 3, "Scale", kParameterVector2, 0x21},
        {1, 0, "Fill Color", kParameterColor, 0x10}, {1, 1, "Image Source", kParameterFile, 8},
        {1, 2, "Image Maps", kParameterFile, 8},     {1, 3, "Selection", kParameterInt, 2},
        {1, 4, "Filter mode", kParameterInt, 2},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        Parameter* p = effect.get_gizmo(e.gizmo)->find_parameter(e.id);
        // Ends the test at an absent id, before p is dereferenced.
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->get_name(), e.name);
        EXPECT_EQ(p->get_type(), e.type);
        EXPECT_EQ(p->get_style_code(), e.style);
        EXPECT_TRUE(p->get_flags() & parameter_flags::kAnimatable);
        EXPECT_FALSE(p->clamps());
    }
    Gizmo& attributes = *effect.get_gizmo(1);
    EXPECT_EQ(vector_parameter(effect, 3).constant(), (std::array<float, 2>{1, 1}));
    EXPECT_EQ(static_cast<ColorParameter&>(*attributes.find_parameter(0)).constant(),
              (std::array<float, 4>{1, 1, 1, 1}));
    auto& source = static_cast<FileParameter&>(*attributes.find_parameter(1));
    EXPECT_EQ(source.get_accepted_super_class(), SuperClassId{0x2000001});
    EXPECT_EQ(static_cast<FileParameter&>(*attributes.find_parameter(2)).get_accepted_super_class(),
              SuperClassId{0x2020305});
    auto& selection = static_cast<IntParameter&>(*attributes.find_parameter(3));
    // -1 stands for the whole image, since map indexes start at 0. Without maps it is the single
    // choice, hence one label.
    EXPECT_EQ(selection.constant(), -1);
    ASSERT_EQ(selection.get_label_count(), 1);
    EXPECT_STREQ(selection.get_label_text(0), "whole image");
    auto& filter = static_cast<IntParameter&>(*attributes.find_parameter(4));
    EXPECT_EQ(filter.constant(), 1);
    ASSERT_EQ(filter.get_label_count(), 2);
    EXPECT_STREQ(filter.get_label_text(0), "Nearest");
    EXPECT_STREQ(filter.get_label_text(1), "Bilinear");

    const std::pair<int, const char*> defaults[] = {
        {kDefaultParamPosition, "Position"}, {kDefaultParamRotation, "Rotation"},
        {kDefaultParamScale, "Scale"}, {kDefaultParamPivot, "Pivot"}};
    for (auto [kind, name] : defaults) EXPECT_STREQ(effect.get_default_param(kind)->get_name(), name);
    EXPECT_EQ(effect.get_default_param(5), nullptr);
}

TEST(ImageTransform, PivotRotationThenScale) {
    // Pivot (100, 0) with rotation 90: the centre moves to position + (0, 100).
    const Matrix2D m = image_transform({200, 150}, {100, 0}, 90, {1, 1});
    // The origin is the picture's centre. The pivot shifts it to (100, 0), the rotation turns that
    // to (0, 100), and the position (200, 150) makes it (200, 250).
    const Vector2 centre = m.apply({0, 0});
    EXPECT_NEAR(centre.x, 200, 1e-4);
    EXPECT_NEAR(centre.y, 250, 1e-4);
    // Scale (2, 1) after rotation 90 stretches along the layout's x axis: the
    // image's y extent (now along x) doubles.
    const Matrix2D s = image_transform({0, 0}, {0, 0}, 90, {2, 1});
    // The rotation takes (0, 10) to (-10, 0), and the scale then doubles x to -20. Scaling first
    // would leave (0, 10) as it is and end at (-10, 0), so this point tells the two orders apart.
    const Vector2 up = s.apply({0, 10});
    EXPECT_NEAR(up.x, -20, 1e-4);
    EXPECT_NEAR(up.y, 0, 1e-4);
    const Vector2 right = s.apply({10, 0});
    EXPECT_NEAR(right.x, 0, 1e-4);
    EXPECT_NEAR(right.y, 10, 1e-4);
}

// Runs effects on a real document with real PNG files but no device. The directory is declared
// before the document, so it is destroyed after it and the files outlast the handles that came
// from them.
class SimpleImageFrames : public ::testing::Test {
protected:
    // A PNG of that size in a file handle of the document.
    FileHandle* add_image(uint32_t width, uint32_t height) {
        testing::PngPicture picture;
        picture.width = width;
        picture.height = height;
        picture.colour_type = 0;
        picture.samples.assign(size_t(width) * height, 200);
        // The name is built from the width alone, so pictures within one test need different
        // widths to have files of their own.
        const std::string path = dir_.file("image" + std::to_string(width) + ".png");
        testing::write_file(path, testing::encode_png(picture));
        auto* importer = new PNGImporterC();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
        // return a handle. The importer goes to the file list, and nothing here releases it.
        EXPECT_TRUE(importer->load_image(path.c_str(), 0));
        return document_.file_list->add_importable(importer, -1);
    }

    testing::TempDir dir_;
    Document document_;
};

TEST_F(SimpleImageFrames, CornersAndBoundingBoxes) {
    FileHandle* wide = add_image(640, 480);
    FileHandle* small = add_image(40, 20);
    struct Case {
        const char* what;
        FileHandle* image;
        Vector2 position, pivot;
        float rotation;
        Vector2 scale;
        Box2 bbox;
    };
    // The boxes are worked out by hand. In the third row the half extents 20 x 10 turn into 10 x
    // 20 around the moved centre (200, 250), giving (190, 230) to (210, 270). In the fourth the
    // turned half width 10 is doubled to 20, so x runs from 180 to 220 while y keeps 150 - 20 to
    // 150 + 20.
    const Case cases[] = {
        {"no image: 50 x 50", nullptr, {10, 20}, {0, 0}, 0, {1, 1}, {{-15, -5}, {35, 45}}},
        {"640 x 480 at its centre", wide, {320, 240}, {0, 0}, 0, {1, 1}, {{0, 0}, {640, 480}}},
        {"pivot with rotation", small, {200, 150}, {100, 0}, 90, {1, 1}, {{190, 230}, {210, 270}}},
        {"scale after rotation", small, {200, 150}, {0, 0}, 90, {2, 1}, {{180, 130}, {220, 170}}},
        {"half size", wide, {0, 0}, {0, 0}, 0, {0.5f, 0.5f}, {{-160, -120}, {160, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimpleImageEffectC effect;
        effect.set_default_file(0, c.image);
        place(effect, c.position, c.pivot, c.rotation, c.scale);
        // The corners, box and transform read below are those of the last do_frame, so it must
        // follow the parameter changes. Null device arguments are enough for the geometry.
        effect.do_frame(0, nullptr, nullptr);
        const Box2 box = effect.get_bbox();
        EXPECT_NEAR(box.min.x, c.bbox.min.x, 1e-3);
        EXPECT_NEAR(box.min.y, c.bbox.min.y, 1e-3);
        EXPECT_NEAR(box.max.x, c.bbox.max.x, 1e-3);
        EXPECT_NEAR(box.max.y, c.bbox.max.y, 1e-3);
        // Corner 0 is the image's lower left before the transform.
        const Vector2 corner0 = effect.get_transform().apply({-float(c.image ? (c.image == wide ? 320 : 20) : 25),
                                                             -float(c.image ? (c.image == wide ? 240 : 10) : 25)});
        // The box alone cannot show which corner comes first. In the pivot case the lower left
        // (-20, -10) lands at (210, 230), the lower right of the box, so corner 0 must turn with
        // the picture.
        EXPECT_NEAR(effect.corners()[0].x, corner0.x, 1e-3);
        EXPECT_NEAR(effect.corners()[0].y, corner0.y, 1e-3);
    }
}

TEST_F(SimpleImageFrames, HitTestFollowsTheRotatedQuad) {
    SimpleImageEffectC effect;
    place(effect, {0, 0}, {0, 0}, 45, {1, 1});  // a 50 x 50 diamond, corners at 35.36
    effect.do_frame(0, nullptr, nullptr);
    // A point is inside when |x| + |y| is at most 35.36. (0, 34) lies outside the unrotated square
    // yet hits; (24, 24) lies inside both that square and the bounding box yet misses, as its sum
    // is 48. A test against either upright box would fail here.
    EXPECT_TRUE(effect.hit_test({0, 0}));
    EXPECT_TRUE(effect.hit_test({0, 34}));
    EXPECT_TRUE(effect.hit_test({20, 10}));
    EXPECT_FALSE(effect.hit_test({24, 24}));
    EXPECT_FALSE(effect.hit_test({0, 36}));
    EXPECT_FALSE(effect.hit_test({-30, 10}));
}

TEST_F(SimpleImageFrames, FrameValuesAreEvaluatedAtTheTime) {
    SimpleImageEffectC effect;
    Gizmo& attributes = *effect.get_gizmo(1);
    auto& fill = static_cast<ColorParameter&>(*attributes.find_parameter(0));
    // The flag is set before the values so that they belong to times 0 and 100. The frame at 100
    // must then show the second colour, while the filter mode, set once at time 0, still holds.
    fill.add_flags(parameter_flags::kAnimated);
    fill.set(0, {1, 0, 0, 1});
    fill.set(100, {0, 0, 1, 1});
    static_cast<IntParameter&>(*attributes.find_parameter(4)).set_value(0, 0);
    effect.do_frame(100, nullptr, nullptr);
    EXPECT_EQ(effect.fill_color(), (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(effect.filter_mode(), 0);
    EXPECT_EQ(effect.selection(), -1);
}

TEST_F(SimpleImageFrames, StorageKeepsEveryParameter) {
    ClassRegistry registry;
    // Loading creates objects by class id, so the registry must know the carried classes before
    // the document is read back.
    register_carried_classes(registry);
    FileHandle* image = add_image(40, 20);
    // Allocated with new because the layer takes the effect and the composition takes the layer;
    // the test does not delete them.
    auto* effect = new SimpleImageEffectC();
    effect->set_name("picture");
    effect->get_timesegment()->add_key(0);
    effect->get_timesegment()->add_key(500);
    effect->set_default_file(0, image);
    place(*effect, {11, 22}, {3, 4}, 33, {1.5f, 0.5f});
    Gizmo& attributes = *effect->get_gizmo(1);
    // These fractions, like the values given to place, are exact in binary floating point, so the
    // checks after loading can compare for equality.
    static_cast<ColorParameter&>(*attributes.find_parameter(0)).set(0, {0.25f, 0.5f, 0.75f, 1});
    static_cast<IntParameter&>(*attributes.find_parameter(4)).set_value(0, 0);
    auto* layer = new Layer(document_.composition.get());
    layer->append_effect(effect);
    document_.composition->append_layer(layer);
    document_.devices->add(static_cast<DeviceInterface*>(registry.create(class_ids::kOpenGLDevice)));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(save_document_bytes(document_, bytes), 0u);

    Document loaded;
    ASSERT_EQ(load_document_memory(bytes.data(), bytes.size(), registry, loaded), 0u);
    // The cast gives null if loading produced some other class, and the check after it stops the
    // test before back is used.
    auto* back = dynamic_cast<SimpleImageEffectC*>(loaded.composition->get_layer(0)->get_effect(0));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->get_name(), "picture");
    EXPECT_EQ(vector_parameter(*back, 0).constant(), (std::array<float, 2>{11, 22}));
    EXPECT_EQ(vector_parameter(*back, 1).constant(), (std::array<float, 2>{3, 4}));
    EXPECT_EQ(static_cast<FloatParameter&>(*back->get_gizmo(0)->find_parameter(2)).constant()[0], 33.0f);
    EXPECT_EQ(vector_parameter(*back, 3).constant(), (std::array<float, 2>{1.5f, 0.5f}));
    Gizmo& back_attributes = *back->get_gizmo(1);
    EXPECT_EQ(static_cast<ColorParameter&>(*back_attributes.find_parameter(0)).constant(),
              (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
    // The reference must lead to the loaded document's own handle, not to the one in the document
    // that was saved.
    EXPECT_EQ(static_cast<FileParameter&>(*back_attributes.find_parameter(1)).constant_file(),
              loaded.file_list->get_handle(0));
    EXPECT_EQ(static_cast<IntParameter&>(*back_attributes.find_parameter(4)).constant(), 0);
    // The gizmo must come back as its own class: a plain Gizmo could hold the same parameters but
    // would lack the handling that relabels the selection.
    EXPECT_NE(dynamic_cast<ImageAttributesGizmo*>(&back_attributes), nullptr);

    // The copy belongs to no layer, so a PluginPtr holds it. Its two time segment keys are the
    // ones added before saving, so they have passed through both the file and duplicate.
    PluginPtr<SimpleImageEffectC> copy(static_cast<SimpleImageEffectC*>(back->duplicate()));
    EXPECT_EQ(vector_parameter(*copy, 0).constant(), (std::array<float, 2>{11, 22}));
    EXPECT_EQ(copy->get_timesegment()->get_key_count(), 2);
}

TEST_F(SimpleImageFrames, ChoosingImageMapsRelabelsTheSelection) {
    FileHandle* maps = document_.file_list->add_importable(new TestImageMaps(), -1);
    FileHandle* image = add_image(40, 20);
    testing::TestEffect listener;
    // The gizmo is built on its own, with a recording effect as its parent, so add_parameters has
    // to be called before any parameter can be found.
    ImageAttributesGizmo attributes(&listener);
    attributes.add_parameters();
    auto& selection = static_cast<IntParameter&>(*attributes.find_parameter(ImageAttributesGizmo::kSelection));
    selection.add_flags(parameter_flags::kAnimated | 0x1);
    selection.set_value(10, 1);
    // Makes sure there is a key to lose; otherwise the count of 0 after the maps are chosen would
    // prove nothing.
    ASSERT_EQ(selection.get_controller()->get_key_count(), 1);

    // Choosing a file makes the gizmo reset the selection: flags and keys go, and the value
    // returns to -1, even at time 10 where the key held 1. The old index might not exist among the
    // new maps.
    static_cast<FileParameter&>(*attributes.find_parameter(ImageAttributesGizmo::kImageMaps)).set_file(7, maps);
    EXPECT_FALSE(selection.get_flags() & 0x101) << "no longer animated";
    EXPECT_EQ(selection.get_controller()->get_key_count(), 0);
    EXPECT_EQ(selection.get_value(10), -1);
    EXPECT_EQ(selection.get_min(), -1);
    EXPECT_EQ(selection.get_max(), 1);
    ASSERT_EQ(selection.get_label_count(), 3);
    EXPECT_STREQ(selection.get_label_text(0), "whole image");
    EXPECT_STREQ(selection.get_label_text(1), "left");
    // Label positions run one ahead of map indexes, because "whole image" with -1 comes first:
    // label 2 carries value 1, the map "right".
    EXPECT_EQ(selection.get_label_value(2), 1);
    EXPECT_STREQ(selection.get_label_text(2), "right");
    // The effect hears of every change, the maps' last.
    ASSERT_FALSE(listener.changes.empty());
    // The 2 is the id of Image Maps and the 7 the time given to set_file. Coming last, this notice
    // finds the selection already reset and relabelled.
    EXPECT_EQ(listener.changes.back(), "1:2@7");

    // Called directly, param_changed returns 1 for the parameter that alters another one and 0 for
    // the fill colour, which needs no such work.
    EXPECT_EQ(attributes.param_changed(ImageAttributesGizmo::kImageMaps, 7), 1);
    EXPECT_EQ(attributes.param_changed(ImageAttributesGizmo::kFillColor, 7), 0);

    // Without a map importable only "whole image" remains.
    static_cast<FileParameter&>(*attributes.find_parameter(ImageAttributesGizmo::kImageMaps)).set_file(8, image);
    // The PNG importer offers no maps, so the two map labels go. The range is not narrowed with
    // them: labels and range must not be assumed to match.
    EXPECT_EQ(selection.get_label_count(), 1);
    EXPECT_EQ(selection.get_max(), 1) << "the range stays as it was";
}

}  // namespace
}  // namespace vistrada
