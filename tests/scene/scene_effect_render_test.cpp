// The procedural effect states drawn headless by the OpenGL scene renderer:
// each one's defining shape where it belongs on the screen.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>

#include "platform/gl_window.h"
#include "player/file_list.h"
#include "player/time_context.h"
#include "scene/animation/kyr_rada_controller.h"
#include "scene/core/host_context.h"
#include "scene/effects/billboards/kyr_effect_billboard.h"
#include "scene/effects/billboards/kyr_effect_billboard_with_trail.h"
#include "scene/effects/billboards/kyr_effect_stream.h"
#include "scene/effects/curves/kyr_effect_tcb_curve_field.h"
#include "scene/effects/surfaces/kyr_effect_metaballs.h"
#include "scene/effects/surfaces/kyr_effect_spikes.h"
#include "scene/effects/textures/kyr_effect_tex_displacement.h"
#include "scene/effects/textures/kyr_effect_tex_transformer.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/nodes/kyr_node.h"
#include "scene/states/kyr_blending_state.h"
#include "scene/states/kyr_cull_state.h"
#include "scene/states/kyr_texture_state.h"
#include "scene/textures/kyr_image.h"
#include "scene/textures/kyr_texture.h"
#include "scene_player/document_file_import.h"
#include "scene_player/kyr_opengl_camera.h"
#include "scene_player/kyr_opengl_renderer.h"
#include "scene_player/scene_frame.h"
#include "tests/render/pixels.h"
#include "tests/support/scene_host_fixture.h"

namespace vistrada {
namespace {

using testing::Rgb;

constexpr int kSize = 64;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// A track that writes its time, times a rate, into the float (or the x of
// the vector) its param ID names.
class RateTrack : public KyrRadaController {
public:
    RateTrack(int32_t param_id, float rate, int32_t size) : rate_(rate), size_(size) { SetParamID(param_id); }
    bool Update(float time) override {
        if (auto* field = static_cast<float*>(PropertyOfSize(size_))) *field = time * rate_;
        return true;
    }

private:
    float rate_;
    int32_t size_;
};

// An image file whose pixels the effects read and whose texture is real.
class PixelImage : public testing::TestImage {
public:
    PixelImage(std::string name, int w, int h, std::vector<uint8_t> rgba)
        : TestImage(std::move(name), w, h), rgba_(std::move(rgba)) {}
    ~PixelImage() override {
        if (texture_) glDeleteTextures(1, &texture_);
    }
    int get_bpp() override { return 32; }
    int get_pitch() override { return width; }
    const uint8_t* get_data() override { return rgba_.data(); }
    void bind_texture(DeviceDriver*, uint32_t) override {
        if (!texture_) {
            glGenTextures(1, &texture_);
            glBindTexture(GL_TEXTURE_2D, texture_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
        }
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_);
    }

private:
    std::vector<uint8_t> rgba_;
    GLuint texture_ = 0;
};

// A hidden window, a renderer, a draw host context with a document's files,
// and a camera at (0, 0, 5) looking down −z with a 90-degree field of view:
// the plane z = 0 shows x and y from −5 to 5 (world +x on the left).
class EffectRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window_ = platform::GlWindow::create({"effect render test", kSize, kSize, false, true}, error);
        ASSERT_TRUE(window_) << error;
        ASSERT_TRUE(window_->make_current());
        renderer_ = std::make_unique<KyrRadaOGLRenderer>(kSize, kSize);
        renderer_->QueryCapabilities();
        host_.kind = HostContext::kDraw;
        host_.import = &import_;
        host_.time_context = &time_;
        host_.gizmos = &gizmos_;
        PushHostContext(host_);
        camera_ = new KyrOpenGLCamera(kSize, kSize);
        camera_->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
        camera_->SetFOV(90.0f);
        LookFromFront();
        root_ = new KyrNode();
        auto* cull = new KyrCullState();
        cull->enabled = false;
        root_->SetState(cull);
    }

    void TearDown() override {
        root_.Reset();
        PopHostContext();
        camera_.Reset();
        renderer_.reset();
        KyrRenderState::ResetDefaults();
    }

    void LookFromFront() { camera_->SetFrame({0, 0, 5}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}); }

    testing::Frame Draw(float time = 0.0f) {
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        UpdateSceneForFrame(*root_, time);
        LoadProjection(CameraProjection(*camera_, kSize, kSize));
        DrawSceneThroughCamera(*renderer_, *root_, *camera_, false);
        testing::Frame frame;
        frame.width = frame.height = kSize;
        frame.rgb.resize(size_t(kSize) * kSize * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
        std::vector<uint8_t> flipped(frame.rgb.size());
        for (int y = 0; y < kSize; ++y)
            std::copy_n(&frame.rgb[size_t(y) * kSize * 3], kSize * 3, &flipped[size_t(kSize - 1 - y) * kSize * 3]);
        frame.rgb = std::move(flipped);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return frame;
    }

    // Where the camera puts a world point, in pixels (y up).
    std::pair<int, int> PixelOf(KyrVector3f p) const {
        const KyrVector3f eye = CameraViewMatrix(*camera_).TransformPoint(p);
        return {int((eye.x / -eye.z + 1.0) * 0.5 * kSize), int((eye.y / -eye.z + 1.0) * 0.5 * kSize)};
    }

    static bool Lit(const Rgb& c) { return c.r + c.g + c.b > 60; }
    int LitPixels(const testing::Frame& frame) const {
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) lit += Lit(frame.at(x, y));
        return lit;
    }

    // A mesh of the positions, normals +z, under the root; drawn only
    // through its effects.
    KyrTriMesh* Mesh(std::vector<KyrVector3f> positions, std::vector<KyrVector2f> uv = {}) {
        const auto count = int32_t(positions.size());
        auto* mesh = new KyrTriMesh();
        mesh->SetData(count, new KyrSmartVector3fDataContainer(std::move(positions)),
                      new KyrSmartVector3fDataContainer(std::vector<KyrVector3f>(size_t(count), {0, 0, 1})), nullptr,
                      {uv.empty() ? nullptr : new KyrSmartVector2fDataContainer(std::move(uv))});
        if (count >= 4) mesh->SetTriangles(2, new KyrSmartIntDataContainer({0, 2, 1, 0, 3, 2}));
        root_->AttachChild(mesh);
        return mesh;
    }

    // A texture of a named image of the document's files, bound and published.
    KyrTextureState* TextureOf(const char* image_name) {
        auto* image = new KyrImage(image_name);
        auto* texture = new KyrTexture(image);
        texture->apply = KyrTexture::APPLY_REPLACE;
        texture->uv_mode = 3;  // repeat both ways
        image->BindHost(&host_);
        texture->PublishHost(&host_);
        auto* state = new KyrTextureState();
        state->SetTexture(0, texture);
        return state;
    }

    std::unique_ptr<platform::GlWindow> window_;
    std::unique_ptr<KyrRadaOGLRenderer> renderer_;
    KyrRef<KyrOpenGLCamera> camera_;
    KyrRef<KyrNode> root_;
    FileList files_;
    DocumentFileImport import_{&files_};
    TimeContext time_{120, 4, 4};
    testing::TestParameterContainer gizmos_;
    HostContext host_;
};

TEST_F(EffectRender, SpikesStandOnEveryVertexOfAQuad) {
    KyrTriMesh* quad = Mesh({{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}});
    auto* spikes = new KyrEffectSpikes();
    spikes->a = {1.0f, 1.0f, false, false};
    spikes->b = spikes->c = {0.0f, 0.0f, false, false};  // seen in perspective they would not stand edge-on
    quad->AttachEffect(spikes);
    const testing::Frame frame = Draw();
    for (const KyrVector3f corner : {KyrVector3f{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}}) {
        const auto [x, y] = PixelOf(corner);
        EXPECT_EQ(frame.at(x, y), kWhite) << corner.x << "," << corner.y;
    }
    EXPECT_EQ(frame.at(kSize / 2, kSize / 2), kBlack);  // the mesh itself is not drawn
    // Four quads of one unit, 6.4 pixels across at this distance.
    const int lit = LitPixels(frame);
    EXPECT_NEAR(lit, 4 * 6.4 * 6.4, 4 * 14.0);
}

TEST_F(EffectRender, AMetaballShowsADiscOfItsRadius) {
    KyrTriMesh* holder = Mesh({});
    auto* balls = new KyrEffectMetaballs();
    balls->size = {8, 8, 8};
    balls->max_resolution = balls->resolution = {24, 24, 24};
    balls->balls[0] = {1, 2.0f, {0, 0}, {0, 0, 0}};
    holder->AttachEffect(balls);
    const testing::Frame frame = Draw();
    // A sphere of radius 2 seen from 5 away: a disc of tan(asin(2/5)) of the
    // half screen.
    const double radius = std::tan(std::asin(2.0 / 5.0)) * kSize / 2;
    int across = 0;
    for (int x = 0; x < kSize; ++x) across += Lit(frame.at(x, kSize / 2));
    EXPECT_NEAR(across, 2 * radius, 2.5);
    EXPECT_TRUE(Lit(frame.at(kSize / 2, kSize / 2)));
    EXPECT_FALSE(Lit(frame.at(kSize / 2 + int(radius) + 3, kSize / 2)));
}

TEST_F(EffectRender, StreamFlaresFlowAlongTheLocalZAxis) {
    // The holder turned a quarter about y: its z axis runs along world +x,
    // which shows on the left.
    KyrTriMesh* holder = Mesh({});
    const float s = std::sqrt(0.5f);
    holder->Local().rotate = {s, 0, s, 0};
    auto* stream = new KyrEffectStream();
    stream->length = 4.0f;
    stream->radius = 0.3f;
    stream->size_x = stream->size_y = 0.3f;
    stream->speed = 0.0f;
    stream->threads = 2;
    stream->flares = 200;
    holder->AttachEffect(stream);
    const testing::Frame frame = Draw();
    int along = 0, behind = 0;
    for (int x = 0; x < kSize; ++x)
        for (int y = kSize / 2 - 8; y < kSize / 2 + 8; ++y) {
            if (!Lit(frame.at(x, y))) continue;
            // World x from the pixel column: the view mirrors x.
            const double world_x = -((x + 0.5) / kSize * 2 - 1) * 5;
            (world_x > -1.5 ? along : behind) += 1;
            // The wobble moves flares up to 1.3 units nearer: 4 × 5 / 3.7.
            EXPECT_LT(world_x, 6.0);
        }
    EXPECT_GT(along, 40);
    EXPECT_EQ(behind, 0);
}

TEST_F(EffectRender, BillboardsFaceTheCameraFromTwoViewpoints) {
    KyrTriMesh* points = Mesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    auto* billboard = new KyrEffectBillboard();
    billboard->size_x = billboard->size_y = 2.0f;
    points->AttachEffect(billboard);
    const int front = LitPixels(Draw());
    // 2 units of the 10 across at the origin: a square of about 12.8 pixels.
    EXPECT_NEAR(front, 12.8 * 12.8, 30);
    camera_->SetFrame({5, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
    const testing::Frame side = Draw();
    EXPECT_NEAR(LitPixels(side), front, 30);  // a flat quad would stand edge-on
    EXPECT_EQ(side.at(kSize / 2, kSize / 2), kWhite);
}

TEST_F(EffectRender, ATrailFadesBehindItsMovingPoint) {
    KyrTriMesh* mover = Mesh({{0, 0, 0}});
    // Moving along −x at 2 units a second, so the trail runs to the right of
    // the screen's centre... (world +x shows on the left).
    mover->AttachController(new RateTrack(int32_t(KyrSpatial::kPropertyLocalTranslate), -2.0f, 12));
    auto* trail = new KyrEffectBillboardWithTrail();
    trail->size_x = trail->size_y = 0.0f;
    trail->trail_count = 5;
    trail->trail_length = 1.0f;
    trail->line_width = 3.0f;
    mover->AttachEffect(trail);
    auto* blend = new KyrBlendingState();
    blend->enabled = true;
    blend->src_func = KyrBlendingState::SRC_ALPHA;
    blend->dst_func = KyrBlendingState::ONE_MINUS_SRC_ALPHA;
    root_->SetState(blend);
    const testing::Frame frame = Draw(1.0f);
    // Segment i runs from x = −2 + 0.4i to −2 + 0.4(i + 1): its middle.
    const float alphas[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto [x, y] = PixelOf({-2.0f + 0.4f * (float(i) + 0.5f), 0, 0});
        EXPECT_NEAR(frame.at(x, y).r, 255 * alphas[i], 3);
    }
    // Nothing before the point's place now.
    const auto [x, y] = PixelOf({-2.5f, 0, 0});
    EXPECT_EQ(frame.at(x, y), kBlack);
}

TEST_F(EffectRender, CurvesAnchoredOnVerticesStartAtThem) {
    const std::vector<KyrVector3f> corners = {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}};
    KyrTriMesh* quad = Mesh(corners);
    auto* field = new KyrEffectTCBCurveField();
    field->curve_mode = KyrTCBCurveBundle::kOwnAnchors;
    field->curve_count = 4;
    field->box_size = {4, 4, 0};
    field->line_width = 3.0f;
    quad->AttachEffect(field);
    const testing::Frame frame = Draw();
    for (const KyrVector3f& corner : corners) {
        const auto [x, y] = PixelOf(corner);
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) near = near || Lit(frame.at(x + dx, y + dy));
        EXPECT_TRUE(near) << corner.x << "," << corner.y;
    }
}

TEST_F(EffectRender, DisplacementBoxesRiseWithTheImagesAlpha) {
    // Four pixels, alpha rising left to right in the image.
    files_.add_importable(new PixelImage("heights.png", 4, 1,
                                         {255, 255, 255, 0, 255, 255, 255, 85, 255, 255, 255, 170, 255, 255, 255, 255}),
                          -1);
    KyrTriMesh* holder = Mesh({{0, 0, 0}});
    holder->SetState(TextureOf("heights.png"));
    // Turned so that heights (model z) rise along world y.
    const float s = std::sqrt(0.5f);
    holder->Local().rotate = {s, -s, 0, 0};
    auto* grid = new KyrEffectTexDisplacement();
    grid->cells_x = 4;
    grid->cells_y = 1;
    grid->grid_width = 8.0f;
    grid->grid_depth = 0.5f;
    grid->height_scale = 3.0f;
    grid->height_base = 0.5f;  // a box of height 0 would stand edge-on
    holder->AttachEffect(grid);
    const testing::Frame frame = Draw();
    // The top of each column, scanning down from the top of the screen.
    int previous_top = -1;
    for (int cell = 0; cell < 4; ++cell) {
        SCOPED_TRACE(cell);
        const float x0 = float(cell - 2) * 2.0f;
        const int column = PixelOf({x0 + 1.0f, 0, 0}).first;
        int top = -1;
        for (int y = kSize - 1; y >= 0 && top < 0; --y)
            if (Lit(frame.at(column, y))) top = y;
        ASSERT_GE(top, 0);
        const int expected = PixelOf({x0 + 1.0f, 0.5f + 3.0f * float(cell * 85) / 255.0f, 0}).second;
        EXPECT_NEAR(top, expected, 2);
        EXPECT_GT(top, previous_top);
        previous_top = top;
    }
}

TEST_F(EffectRender, ATextureTransformerMovesTheTextureOverTime) {
    // Left texel red, right texel green, across the quad once.
    files_.add_importable(new PixelImage("halves.png", 2, 1, {255, 0, 0, 255, 0, 255, 0, 255}), -1);
    KyrTriMesh* quad = Mesh({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    quad->SetState(TextureOf("halves.png"));
    auto* transformer = new KyrEffectTexTransformer();
    quad->AttachEffect(transformer);
    transformer->AttachController(new RateTrack(10243, 0.5f, 4));  // translate x: half the texture a second
    transformer->PublishEffect();  // the units, as publishing the scene finds them
    const auto left = PixelOf({1.0f, 0, 0});   // world +x shows on the left: s = 0.75
    const auto right = PixelOf({-1.0f, 0, 0});  // s = 0.25
    testing::Frame frame = Draw(0.0f);
    EXPECT_EQ(frame.at(left.first, left.second), testing::kGreen);
    EXPECT_EQ(frame.at(right.first, right.second), testing::kRed);
    // Half a texture on: each place shows the other texel.
    frame = Draw(1.0f);
    EXPECT_EQ(frame.at(left.first, left.second), testing::kRed);
    EXPECT_EQ(frame.at(right.first, right.second), testing::kGreen);
}

}  // namespace
}  // namespace vistrada
