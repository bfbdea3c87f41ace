// Image importers' textures and "VLM Simple Image" drawing for real,
// off-screen. Pixels are compared exactly where the arithmetic is exact
// (nearest sampling at texel centres, full intensities); bilinear blends get
// a tolerance of 2 levels.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "device/opengl_device.h"
#include "effects/image_attributes_gizmo.h"
#include "effects/image_map.h"
#include "effects/jpg_importer.h"
#include "effects/png_importer.h"
#include "effects/simple_image_effect.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/file_list.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/frame.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tests/render/pixels.h"
#include "tests/support/image_files.h"
#include "tests/support/temp_dir.h"
#include "tools/rendering/frame_renderer.h"
#include "tools/cli/tool_registry.h"

namespace vistrada {
namespace {

using testing::Frame;
using testing::Rgb;

// These are for pictures that get resampled, such as 640x480 to 512x512. Pictures whose sides are
// already powers of two keep their full 255 and are compared with the plain colours.
constexpr Rgb kRed253{253, 0, 0};    // 255 after both resampling passes
constexpr Rgb kGreen253{0, 253, 0};

std::vector<uint8_t> solid(uint32_t width, uint32_t height, std::array<uint8_t, 3> rgb) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgb.begin(), rgb.end());
    return pixels;
}

// The samples go into the file top row first, while frames are read with y = 0 at the bottom. A
// test that gives different rows must expect the last one lowest in the frame.
testing::PngPicture rgb_picture(uint32_t width, uint32_t height, const std::vector<uint8_t>& top_first) {
    testing::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colour_type = 2;
    picture.samples.assign(top_first.begin(), top_first.end());
    return picture;
}

// Maps for a 64 x 32 image: 0 the left half, 1 the right half.
class HalfMaps : public ImageMapImportable {
public:
    PluginObject* create() override { return new HalfMaps(); }
    DataObject* create_child(DataObject*) override { return new HalfMaps(); }
    // Saving and loading do nothing and report success, which is enough here: the maps are used in
    // the running document and are not part of the one that is saved and loaded.
    uint32_t save(ChunkWriter*) override { return 0; }
    uint32_t load(ChunkReader*) override { return 0; }
    const char* get_filename() override { return "halves"; }
    SuperClassId get_super_class_id() override { return kImageMapSuperClass; }
    ClassId get_class_id() override { return {0x7E570011, 1}; }
    const char* get_class_name() override { return "Half Maps"; }
    const char* get_info() override { return "2 maps"; }
    uint16_t get_map_count() override { return 2; }
    const char* get_map_name(int index) override { return index == 0 ? "left" : "right"; }
    // Each map has four corners as x, y pairs in image pixels, going round from (0, 0): map 0
    // covers x from 0 to 32 and map 1 from 32 to 64, both over the full height of 32. Any other
    // index gives null.
    const uint16_t* get_map_corners(int index) override {
        static const uint16_t kCorners[2][8] = {{0, 0, 32, 0, 32, 32, 0, 32}, {32, 0, 64, 0, 64, 32, 32, 32}};
        return index == 0 || index == 1 ? kCorners[index] : nullptr;
    }
};

class ImageRenderTest : public ::testing::Test {
protected:
    // The importers make their textures only when the document has the OpenGL device; without it
    // their initialize does nothing, as the reinitialisation test shows.
    void SetUp() override { document_.devices->add(new OpenGLDeviceC()); }

    void layout(int width, int height) { document_.composition->set_layout_size(width, height); }

    // Writes the picture to disk and imports it from there, so the tests use the real decoding
    // path. The check is an EXPECT because googletest's ASSERT macros need a function that returns
    // void.
    FileHandle* add_png(const std::string& name, const testing::PngPicture& picture) {
        const std::string path = dir_.file(name);
        testing::write_file(path, testing::encode_png(picture));
        auto* importer = new PNGImporterC();
        EXPECT_TRUE(importer->load_image(path.c_str(), 0)) << importer->get_load_error();
        return document_.file_list->add_importable(importer, -1);
    }
    FileHandle* add_jpg(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir_.file(name);
        testing::write_file(path, bytes);
        auto* importer = new JPGImporterC();
        EXPECT_TRUE(importer->load_image(path.c_str(), 0)) << importer->get_load_error();
        return document_.file_list->add_importable(importer, -1);
    }

    // Puts each effect in its own layer. Gizmo 0 holds the transform, whose parameters 0 to 3 are
    // position, pivot, rotation in degrees and scale. The filter is 0 for nearest and 1 for
    // bilinear sampling. A null image is allowed and leaves the effect without a file.
    SimpleImageEffectC& add_effect(FileHandle* image, Vector2 position, int filter = 1, Vector2 pivot = {},
                                   float rotation = 0, Vector2 scale = {1, 1}) {
        auto* effect = new SimpleImageEffectC();
        effect->get_timesegment()->add_key(0);
        // The keys at 0 and 2^30 make a time segment that covers the rendered tick 0 with plenty
        // of room. The layer gets the same two keys, so neither of them cuts the other short.
        effect->get_timesegment()->add_key(1 << 30);
        effect->set_default_file(0, image);
        Gizmo& transform = *effect->get_gizmo(0);
        static_cast<Vector2Parameter&>(*transform.find_parameter(0)).set(0, {position.x, position.y});
        static_cast<Vector2Parameter&>(*transform.find_parameter(1)).set(0, {pivot.x, pivot.y});
        static_cast<FloatParameter&>(*transform.find_parameter(2)).set(0, {rotation});
        static_cast<Vector2Parameter&>(*transform.find_parameter(3)).set(0, {scale.x, scale.y});
        attribute<IntParameter>(*effect, ImageAttributesGizmo::kFilterMode).set_value(0, filter);
        auto* layer = new Layer(document_.composition.get());
        layer->get_timesegment()->add_key(0);
        layer->get_timesegment()->add_key(1 << 30);
        layer->append_effect(effect);
        document_.composition->append_layer(layer);
        return *effect;
    }

    template <typename T>
    static T& attribute(SimpleImageEffectC& effect, uint32_t id) {
        // Gizmo 1 holds the image attributes. The cast is unchecked, so T has to be the
        // parameter's real type: an IntParameter for the selection, a ColorParameter for the fill
        // colour.
        return static_cast<T&>(*effect.get_gizmo(1)->find_parameter(id));
    }

    void open() {
        renderer_ = std::make_unique<tools::FrameRenderer>(document_);
        std::string error;
        ASSERT_TRUE(renderer_->open(0, 0, error)) << error;
    }
    // Opens the renderer at the first call and keeps it for later ones, so a test can change
    // parameters between frames. Importables should be added before that call, because opening is
    // what initialises them. The renderer fills in the frame's width and height.
    Frame render(int32_t tick = 0) {
        if (!renderer_) open();
        Frame frame;
        frame.rgb = renderer_->render(tick, frame.width, frame.height);
        return frame;
    }
    // The cast is unchecked, so this must not be given a handle that holds something else, such as
    // the HalfMaps one.
    ImageImporter& importer(FileHandle* file) { return *static_cast<ImageImporter*>(file->get_importable()); }

    testing::TempDir dir_;
    Document document_;
    // Declared last and so destroyed first: the renderer goes away before the document it was made
    // from.
    std::unique_ptr<tools::FrameRenderer> renderer_;
};

// With its centre at (320, 240) the picture spans 0 to 640 by 0 to 480. The last covered pixels
// are therefore 639 and 479, and 640 and 480 are the first ones outside.
TEST_F(ImageRenderTest, A640x480ImageAtItsCentreCoversExactlyItsRectangle) {
    layout(800, 600);
    FileHandle* image = add_png("red.png", rgb_picture(640, 480, solid(640, 480, {255, 0, 0})));
    // Makes sure the picture really was resampled. The quad must keep the file's 640x480 size even
    // though the texture behind it is 512x512.
    ASSERT_EQ(importer(image).get_width(), 512);
    add_effect(image, {320, 240}, 0);
    const Frame frame = render();
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}})
        EXPECT_EQ(frame.at(x, y), kRed253) << x << ", " << y;
    for (auto [x, y] : {std::pair{640, 0}, {0, 480}, {640, 480}, {700, 300}, {300, 550}})
        EXPECT_EQ(frame.at(x, y), testing::kBlack) << x << ", " << y;
}

TEST_F(ImageRenderTest, NearestAndBilinearSampling) {
    layout(200, 200);
    // 2 x 2 RGB (rows of 6 bytes: tightly packed uploads). Top row blue,
    // white; bottom row red, green.
    const std::vector<uint8_t> pixels = {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0};
    FileHandle* image = add_png("four.png", rgb_picture(2, 2, pixels));
    // Scaled by 40, the two texels of a row cover 80 pixels, from 10 to 90 around the centre at
    // 50. The edge between them falls at 50, so pixels 49 and 50 lie on different texels.
    SimpleImageEffectC& nearest = add_effect(image, {50, 50}, 0, {}, 0, {40, 40});
    SimpleImageEffectC& bilinear = add_effect(image, {150, 150}, 1, {}, 0, {40, 40});
    const Frame frame = render();
    EXPECT_EQ(nearest.get_bbox(), (Box2{{10, 10}, {90, 90}}));
    EXPECT_EQ(frame.at(20, 20), testing::kRed);
    EXPECT_EQ(frame.at(80, 20), testing::kGreen);
    EXPECT_EQ(frame.at(20, 80), testing::kBlue);
    EXPECT_EQ(frame.at(80, 80), (Rgb{255, 255, 255}));
    EXPECT_EQ(frame.at(49, 49), testing::kRed) << "no blending across texels";
    EXPECT_EQ(frame.at(50, 50), (Rgb{255, 255, 255}));
    // Bilinear between the four texel centres (at a quarter and three
    // quarters of the quad): a pixel centre at (150.5, 150.5) is 0.5125 texels
    // past the first texel centre in both directions.
    EXPECT_EQ(bilinear.get_bbox(), (Box2{{110, 110}, {190, 190}}));
    // a and b say how far a pixel centre lies between the texel centres, from 0 to 1, which holds
    // for pixels 130 to 169. At (150, 150) both are 0.5125; red is then 255 * (0.2377 + 0.2627),
    // about 127.6, and green and blue are 255 * 0.5125, about 130.7.
    auto blend = [](int x, int y) {
        const double a = (x + 0.5 - 110) / 40 - 0.5, b = (y + 0.5 - 110) / 40 - 0.5;
        const double red = (1 - a) * (1 - b), green = a * (1 - b), blue = (1 - a) * b, white = a * b;
        return std::array<double, 3>{255 * (red + white), 255 * (green + white), 255 * (blue + white)};
    };
    for (auto [x, y] : {std::pair{150, 150}, {130, 150}, {150, 130}, {140, 160}}) {
        const Rgb got = frame.at(x, y);
        const auto want = blend(x, y);
        EXPECT_NEAR(got.r, want[0], 2) << x << ", " << y;
        EXPECT_NEAR(got.g, want[1], 2) << x << ", " << y;
        EXPECT_NEAR(got.b, want[2], 2) << x << ", " << y;
    }
}

// The pivot offset (100, 0) turned by 90 degrees becomes (0, 100), which moves the centre from
// (200, 150) to (200, 250). The 40x20 picture then stands upright and covers x 190 to 210 and y
// 230 to 270.
TEST_F(ImageRenderTest, PivotWithRotationMovesTheCentre) {
    layout(400, 300);
    FileHandle* image = add_png("green.png", rgb_picture(40, 20, solid(40, 20, {0, 255, 0})));
    SimpleImageEffectC& effect = add_effect(image, {200, 150}, 0, {100, 0}, 90);
    const Frame frame = render();
    const Box2 box = effect.get_bbox();
    EXPECT_NEAR(box.min.x, 190, 1e-3);
    EXPECT_NEAR(box.max.y, 270, 1e-3);
    for (auto [x, y] : {std::pair{200, 250}, {191, 231}, {208, 268}}) EXPECT_EQ(frame.at(x, y), kGreen253) << x << ", " << y;
    // The first point is the position itself, where the picture would lie if the pivot had no
    // effect. The other four sit just outside the turned rectangle, one on each side.
    for (auto [x, y] : {std::pair{200, 150}, {212, 250}, {188, 250}, {200, 272}, {200, 228}})
        EXPECT_EQ(frame.at(x, y), testing::kBlack) << x << ", " << y;
}

TEST_F(ImageRenderTest, ScalingFollowsRotation) {
    layout(400, 300);
    FileHandle* image = add_png("green.png", rgb_picture(40, 20, solid(40, 20, {0, 255, 0})));
    // If scaling came first, the picture would be 80x20 before the turn and 20x80 after it,
    // covering x 190 to 210 and y 110 to 190. Then (182, 150) would be black and (200, 172) green,
    // the reverse of what is checked below.
    add_effect(image, {200, 150}, 0, {}, 90, {2, 1});
    const Frame frame = render();
    // Rotated the image is 20 wide and 40 high; x scaled by 2 it is 40 x 40.
    for (auto [x, y] : {std::pair{182, 150}, {218, 168}, {200, 131}, {181, 131}})
        EXPECT_EQ(frame.at(x, y), kGreen253) << x << ", " << y;
    for (auto [x, y] : {std::pair{178, 150}, {222, 150}, {200, 172}, {200, 128}})
        EXPECT_EQ(frame.at(x, y), testing::kBlack) << x << ", " << y;
}

TEST_F(ImageRenderTest, WithoutAnImageAFiftyUnitQuadInTheFillColour) {
    layout(200, 200);
    SimpleImageEffectC& effect = add_effect(nullptr, {100, 100});
    attribute<ColorParameter>(effect, ImageAttributesGizmo::kFillColor).set(0, {0, 0, 1, 1});
    const Frame frame = render();
    // A quad of 50 units around (100, 100) runs from 75 to 125, so pixels 75 to 124 are covered
    // and 74 and 125 are not.
    for (auto [x, y] : {std::pair{75, 75}, {124, 124}, {100, 100}}) EXPECT_EQ(frame.at(x, y), testing::kBlue);
    for (auto [x, y] : {std::pair{74, 100}, {125, 100}, {100, 74}, {100, 125}})
        EXPECT_EQ(frame.at(x, y), testing::kBlack) << x << ", " << y;
}

TEST_F(ImageRenderTest, FillColourTintsTheImage) {
    layout(64, 64);
    FileHandle* image = add_png("white.png", rgb_picture(32, 32, solid(32, 32, {255, 255, 255})));
    SimpleImageEffectC& effect = add_effect(image, {32, 32}, 0);
    // The fill colour multiplies the white texels: 255 * 0.5 is 127.5, which may be rounded either
    // way, hence the tolerance of 1 on green. The factors 1 and 0 are exact.
    attribute<ColorParameter>(effect, ImageAttributesGizmo::kFillColor).set(0, {1, 0.5f, 0, 1});
    const Rgb tinted = render().at(32, 32);
    EXPECT_EQ(tinted.r, 255);
    EXPECT_NEAR(tinted.g, 128, 1);
    EXPECT_EQ(tinted.b, 0);
}

TEST_F(ImageRenderTest, ImageMapsChooseTheTextureCoordinates) {
    layout(128, 64);
    std::vector<uint8_t> halves;
    // All rows are alike, so the order of the rows plays no part and only the horizontal choice of
    // texture coordinates shows.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const bool left = x < 32;
            halves.insert(halves.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255)});
        }
    FileHandle* image = add_png("halves.png", rgb_picture(64, 32, halves));
    FileHandle* maps = document_.file_list->add_importable(new HalfMaps(), -1);
    // At twice its size the 64x32 picture fills the 128x64 layout exactly, so pixel 10 shows the
    // left part of the chosen area and pixel 118 the right part.
    SimpleImageEffectC& effect = add_effect(image, {64, 32}, 0, {}, 0, {2, 2});
    attribute<FileParameter>(effect, ImageAttributesGizmo::kImageMaps).set_file(0, maps);
    auto& selection = attribute<IntParameter>(effect, ImageAttributesGizmo::kSelection);
    // Setting the maps file gives the selection one label for the whole image and one for each of
    // the two maps.
    EXPECT_EQ(selection.get_label_count(), 3);

    Frame frame = render();
    EXPECT_EQ(frame.at(10, 32), testing::kRed) << "selection -1: the whole image";
    EXPECT_EQ(frame.at(118, 32), testing::kBlue);
    selection.set_value(0, 0);
    frame = render();
    EXPECT_EQ(frame.at(10, 32), testing::kRed);
    // The quad keeps its size and place; only the texture area shrinks to the left half, which is
    // stretched across it. That is why the right side turns red.
    EXPECT_EQ(frame.at(118, 32), testing::kRed) << "map 0: the left half everywhere";
    selection.set_value(0, 1);
    frame = render();
    EXPECT_EQ(frame.at(10, 32), testing::kBlue);
    selection.set_min_max(-1, 10);  // the range the maps gave stops at 1
    selection.set_value(0, 5);
    frame = render();
    EXPECT_EQ(frame.at(118, 32), testing::kBlue) << "a map that does not exist: the whole image";
    EXPECT_EQ(frame.at(10, 32), testing::kRed);
}

// ---- Textures ----------------------------------------------------------------

GLint texture_parameter(GLenum name) {
    // Like the two helpers below, this asks about the texture bound at the moment of the call, so
    // it needs a current context and the right texture bound first.
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLint level_parameter(int level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

GLint bound_texture() {
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    return value;
}

TEST_F(ImageRenderTest, TexturesAreMadeAtInitialisationWithTheirFormat) {
    layout(64, 64);
    // The 40x20 picture is resampled, so its texture is expected to be 32 wide. The other pictures
    // have sides that are powers of two and keep them.
    FileHandle* rgb = add_png("rgb.png", rgb_picture(40, 20, solid(40, 20, {1, 2, 3})));
    testing::PngPicture rgba_picture;
    rgba_picture.width = 8;
    rgba_picture.height = 8;
    rgba_picture.colour_type = 6;
    rgba_picture.samples.assign(8 * 8 * 4, 100);
    FileHandle* rgba = add_png("rgba.png", rgba_picture);
    FileHandle* grey = add_jpg("grey.jpg", testing::encode_jpeg(16, 16, 1, testing::test_pattern(16, 16, 1)));
    testing::PngPicture deep_picture = rgba_picture;
    deep_picture.bit_depth = 16;
    deep_picture.samples.assign(8 * 8 * 4, 60000);
    // Kept out of the table below, because a 16-bit picture cannot pass the checks on size and
    // format.
    FileHandle* deep = add_png("deep.png", deep_picture);
    open();  // initialises every importable

    struct Expected {
        FileHandle* file;
        GLint format;
        GLint width;
    };
    for (const Expected& e : {Expected{rgb, GL_RGB, 32}, Expected{rgba, GL_RGBA, 8}, Expected{grey, GL_ALPHA, 16}}) {
        ImageImporter& image = importer(e.file);
        SCOPED_TRACE(image.get_filename());
        ASSERT_NE(image.get_texture_name(), 0u);
        EXPECT_TRUE(glIsTexture(image.get_texture_name()));
        // Starts as true so that the false expected afterwards must have been written by
        // get_texture, which finds the texture already made.
        bool created = true;
        EXPECT_EQ(image.get_texture(nullptr, &created), image.get_texture_name());
        EXPECT_FALSE(created);
        // get_texture also binds what it returns. The level and parameter queries that follow
        // depend on this.
        EXPECT_EQ(bound_texture(), GLint(image.get_texture_name()));
        EXPECT_EQ(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT), e.format);
        EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), e.width);
        EXPECT_EQ(level_parameter(1, GL_TEXTURE_WIDTH), e.width / 2) << "mipmaps are generated";
        // This is the filter from the texture's creation. bind_texture sets one without mipmaps,
        // as BindTextureFlags shows, so the check works only while nothing has bound the image
        // that way.
        EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    }
    // A 16-bit image has a texture name but no picture.
    ImageImporter& wide = importer(deep);
    EXPECT_EQ(wide.get_bpp(), 64);
    ASSERT_NE(wide.get_texture_name(), 0u);
    glBindTexture(GL_TEXTURE_2D, wide.get_texture_name());
    // A width of 0 for level 0 means that no picture was ever given to this texture, although its
    // name exists and can be bound.
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImageRenderTest, BindTextureFlags) {
    layout(64, 64);
    FileHandle* file = add_png("rgb.png", rgb_picture(4, 4, solid(4, 4, {9, 9, 9})));
    open();
    ImageImporter& image = importer(file);
    struct Case {
        uint32_t flags;
        GLint filter, wrap;
    };
    // The four rows fit together as bits: clamping goes with 0x10 and linear filtering with 0x20,
    // while 0x50, which lacks 0x20, gives nearest. All rows use the same texture, so settings left
    // by one row would show in the next if bind_texture did not set them again.
    for (const Case& c : {Case{0x30, GL_LINEAR, GL_CLAMP}, Case{0x50, GL_NEAREST, GL_CLAMP},
                          Case{0x20, GL_LINEAR, GL_REPEAT}, Case{0x00, GL_NEAREST, GL_REPEAT}}) {
        SCOPED_TRACE(c.flags);
        // Puts the three texture switches the wrong way round before each call, so the checks pass
        // only if bind_texture sets every one of them.
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_3D);
        glEnable(GL_TEXTURE_CUBE_MAP);
        image.bind_texture(nullptr, c.flags);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
        EXPECT_EQ(bound_texture(), GLint(image.get_texture_name()));
        EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), c.filter);
        EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), c.filter);
        EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_T), c.wrap);
    }
    // Released, the texture is made again when next bound or asked for.
    const uint32_t old_name = image.get_texture_name();
    image.release_texture();
    EXPECT_EQ(image.get_texture_name(), 0u);
    EXPECT_FALSE(glIsTexture(old_name));
    bool created = false;
    const uint32_t name = image.get_texture(nullptr, &created);
    EXPECT_TRUE(created);
    EXPECT_NE(name, 0u);
    // Released a second time so that bind_texture, too, has to make the texture itself and not
    // find the one get_texture just made.
    image.release_texture();
    image.bind_texture(nullptr, 0x30);
    EXPECT_NE(image.get_texture_name(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImageRenderTest, UnloadedImagesBindNothing) {
    layout(64, 64);
    auto* broken = new PNGImporterC();
    EXPECT_FALSE(broken->load_image(dir_.file("missing.png").c_str(), 0));
    FileHandle* file = document_.file_list->add_importable(broken, -1);
    SimpleImageEffectC& effect = add_effect(file, {32, 32});
    // A visible green fill makes sure that the black centre checked at the end comes from the
    // quad's empty size and not from a black quad.
    attribute<ColorParameter>(effect, ImageAttributesGizmo::kFillColor).set(0, {0, 1, 0, 1});
    const Frame frame = render();
    EXPECT_EQ(broken->get_texture_name(), 0u);
    // Binds some other name first, so that the 0 read back shows bind_texture clearing the binding
    // and not just leaving an earlier 0 in place.
    glBindTexture(GL_TEXTURE_2D, 1234);
    broken->bind_texture(nullptr, 0x30);
    EXPECT_EQ(bound_texture(), 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    bool created = true;
    EXPECT_EQ(broken->get_texture(nullptr, &created), 0u);
    EXPECT_FALSE(created);
    // The quad keeps the image's (empty) size: nothing is drawn.
    EXPECT_EQ(frame.at(32, 32), testing::kBlack);
}

TEST_F(ImageRenderTest, ReinitialisationReplacesTheTexture) {
    layout(64, 64);
    FileHandle* file = add_png("rgb.png", rgb_picture(4, 4, solid(4, 4, {9, 9, 9})));
    open();
    ImageImporter& image = importer(file);
    const uint32_t first = image.get_texture_name();
    DeviceInterface& device = *document_.devices->find_by_class_id(class_ids::kOpenGLDevice);
    device.set_owner(2);
    image.initialize(2, document_.devices.get(), nullptr);
    EXPECT_NE(image.get_texture_name(), 0u);
    EXPECT_TRUE(glIsTexture(image.get_texture_name()));
    // OpenGL may hand out a freed name again, so the new texture can have the old number. Only
    // when the numbers differ can glIsTexture tell whether the first one was deleted.
    if (image.get_texture_name() != first) {
        EXPECT_FALSE(glIsTexture(first)) << "the old texture is not leaked";
    }
    image.initialize(1, document_.devices.get(), nullptr);
    EXPECT_TRUE(glIsTexture(image.get_texture_name()));
    // Without the OpenGL device nothing happens.
    const uint32_t kept = image.get_texture_name();
    DeviceContext none;
    image.initialize(2, &none, nullptr);
    EXPECT_EQ(image.get_texture_name(), kept);
    device.set_owner(0);
}

// ---- Whole documents ---------------------------------------------------------------

TEST_F(ImageRenderTest, DocumentsShowPngJpegAndJpeg2000PixelForPixel) {
    layout(240, 80);
    const auto pattern = testing::test_pattern(64, 64, 3);
    FileHandle* png = add_png("pattern.png", rgb_picture(64, 64, pattern));
    FileHandle* jpeg = add_jpg("pattern.jpg", testing::encode_jpeg(64, 64, 3, pattern, 95));
    FileHandle* jp2 = add_jpg("pattern.jp2", testing::encode_jpeg2000(64, 64, 3, pattern, true));
    // Squares of 64 around these centres begin at x = 8, 88 and 168 and leave gaps of 16 pixels,
    // so no picture can cover part of another.
    const Vector2 centres[3] = {{40, 40}, {120, 40}, {200, 40}};
    FileHandle* files[3] = {png, jpeg, jp2};
    for (int i = 0; i < 3; ++i) add_effect(files[i], centres[i], 0);
    const std::string path = dir_.file("images.vdoc");
    // The document is written and read back into a separate one, so what is drawn below comes from
    // the stored images and not from the importers filled above.
    ASSERT_EQ(save_document_file(path.c_str(), document_), 0u);

    ClassRegistry registry;
    tools::setup_registry(registry);
    Document loaded;
    ASSERT_EQ(load_document_file(path.c_str(), registry, loaded), 0u);
    // Made for the loaded document; the fixture's own renderer is never opened in this test. Being
    // declared after that document, it is also destroyed before it.
    tools::FrameRenderer renderer(loaded);
    std::string error;
    ASSERT_TRUE(renderer.open(0, 0, error)) << error;
    Frame frame;
    frame.rgb = renderer.render(0, frame.width, frame.height);
    for (int i = 0; i < 3; ++i) {
        auto& image = *static_cast<ImageImporter*>(loaded.file_list->get_handle(i)->get_importable());
        SCOPED_TRACE(image.get_class_name());
        ASSERT_EQ(image.get_width(), 64);
        // The frame is compared with the importer's decoded pixels and not with the pattern,
        // because the JPEG loses detail. With nearest sampling at scale 1 each frame pixel shows
        // exactly one texel.
        const uint8_t* data = image.get_data();
        const int x0 = int(centres[i].x) - 32, y0 = int(centres[i].y) - 32;
        // Counting the mismatches gives one failure message per image where a check on each pixel
        // could give 4096.
        int mismatches = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* texel = data + (y * 64 + x) * 3;  // bottom row first, like the frame
                if (frame.at(x0 + x, y0 + y) != Rgb{texel[0], texel[1], texel[2]}) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
    }
    // The lossless ones show exactly the pattern written.
    const auto flipped = testing::flip_rows(pattern, 64, 64, 3);
    // Index 1 is the JPEG and is left out. The other two must give back the pattern byte for byte,
    // with its rows flipped to the importer's bottom-first order.
    for (int i : {0, 2}) {
        const auto& image = *static_cast<ImageImporter*>(loaded.file_list->get_handle(i)->get_importable());
        // get_data() is not a const method. Casting the const away is allowed here because the
        // importer itself is not a const object; only this reference is.
        EXPECT_TRUE(std::equal(flipped.begin(), flipped.end(), const_cast<ImageImporter&>(image).get_data()));
    }
}

}  // namespace
}  // namespace vistrada
