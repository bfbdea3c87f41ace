// Particles and point motion: the quads a particle system builds for a
// camera, the system and per-particle motion of the particle and point
// controllers over time, their records and the broken ones a file may hold.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene/animation/kyr_particle_controller.h"
#include "scene/animation/kyr_point_controller.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/geometry/kyr_particles.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/nodes/kyr_node.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

// Checks camera-facing particle quads and the controllers that move particles and point sets,
// against results small enough to work out by hand. The quad tests fill a particle set, bring its
// world transform up to date where a test depends on it, and then generate the quad mesh for a
// camera. The motion tests attach a controller first, because attaching sizes its per-point arrays
// to the target, then set speeds and call Update, which changes the target in place on top of
// earlier updates. The record tests save objects to bytes and reload them, and also damage those
// bytes to see the load refused.
constexpr float kPi = std::numbers::pi_v<float>;

void ExpectNear(const KyrVector3f& actual, const KyrVector3f& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// Two particles with normals and colours: at (1, 2, 3) of size 2 and at
// (0, 0, 0) of size 4, both halved by the size adjust.
KyrRef<KyrParticles> TwoParticles() {
    KyrRef<KyrParticles> particles = new KyrParticles();
    particles->SetData(2, new KyrSmartVector3fDataContainer({{1, 2, 3}, {0, 0, 0}}),
                       new KyrSmartVector3fDataContainer({{1, 0, 0}, {0, 1, 0}}),
                       new KyrSmartColorRGBDataContainer({{1, 0, 0}, {0, 1, 0}}));
    // The sizes are not among the arrays given to SetData, so they are filled here to the same
    // count; a shorter array lowers the number drawn. With the adjust of 0.5 the half sides become
    // 2 × 0.5 = 1 and 4 × 0.5 = 2, which the quad tests count on.
    particles->Sizes() = {2.0f, 4.0f};
    particles->SetSizeAdjust(0.5f);
    particles->SetActiveQuantity(2);
    return particles;
}

// The tests pass unit axes at right angles with left × up = direction, as in (-1, 0, 0) × (0, 1,
// 0) = (0, 0, -1). Expected side lengths and facing follow from that, so a scaled or skewed axis
// would change the numbers.
KyrRef<KyrCamera> CameraAt(KyrVector3f location, KyrVector3f left, KyrVector3f up, KyrVector3f direction) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetFrame(location, left, up, direction);
    return camera;
}

// The first quad's corners in world space.
std::vector<KyrVector3f> WorldCorners(const KyrParticles& particles) {
    // Quad vertices are stored in the particle set's own space, so they go through its world
    // transform here. Call UpdateGeometricState and GenerateQuads first: the one sets the
    // transform, the other the mesh for the camera being tested.
    std::vector<KyrVector3f> corners;
    for (int i = 0; i < 4; ++i)
        corners.push_back(particles.GetWorld().TransformPoint(particles.GetQuadMesh()->GetVertices()->Elements()[size_t(i)]));
    return corners;
}

// ---- Quads ----

TEST(KyrParticles, QuadCornersFollowTheCamerasUpAndLeft) {
    KyrRef<KyrParticles> particles = TwoParticles();
    particles->UpdateGeometricState(0.0f, true);
    particles->GenerateQuads(*CameraAt({0, 0, 10}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}));
    // s = 1: U + L = (-1, 1, 0), U - L = (1, 1, 0) around (1, 2, 3).
    const std::vector<KyrVector3f>& corners = particles->GetQuadMesh()->GetVertices()->Elements();
    ASSERT_EQ(corners.size(), 8u);
    // The corner order is centre - (U + L), centre + (U - L), centre + (U + L), centre - (U - L).
    // For the first, (1, 2, 3) - (-1, 1, 0) = (2, 1, 3). The index list and texture coordinates
    // depend on this order.
    ExpectNear(corners[0], {2, 1, 3});
    ExpectNear(corners[1], {2, 3, 3});
    ExpectNear(corners[2], {0, 3, 3});
    ExpectNear(corners[3], {0, 1, 3});
    ExpectNear(corners[6], {-2, 2, 0});  // the second, twice the size
    // Each particle's normal and colour on its four corners.
    EXPECT_EQ(particles->GetQuadMesh()->GetNormals()->Elements()[3], (KyrVector3f{1, 0, 0}));
    // Vertex 4 is the first corner of the second particle, since particle i owns vertices 4i to 4i
    // + 3.
    EXPECT_EQ(particles->GetQuadMesh()->GetColors()->Elements()[4], (KyrColorRGB{0, 1, 0}));
}

TEST(KyrParticles, QuadsFaceTheCameraInWorldFromEveryViewpoint) {
    KyrRef<KyrParticles> particles = TwoParticles();
    // A quaternion holds half the angle, so π/6 here turns the set by 60 degrees. The camera's
    // axes have to be carried back through this rotation when the quads are built, or they would
    // end up tilted in world space.
    particles->Local().rotate = {std::cos(kPi / 6), std::sin(kPi / 6), 0, 0};  // turned about x
    particles->UpdateGeometricState(0.0f, true);
    const KyrRef<KyrCamera> cameras[] = {CameraAt({0, 0, 10}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}),
                                         CameraAt({10, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0})};
    for (const auto& camera : cameras) {
        particles->GenerateQuads(*camera);
        const std::vector<KyrVector3f> c = WorldCorners(*particles);
        // Crosses one side with the diagonal from the same corner. The camera direction has length
        // 1, so the dot product reaches the normal's full length only when the two are parallel;
        // the absolute value accepts either winding.
        const KyrVector3f normal = (c[1] - c[0]).Cross(c[2] - c[0]);
        // Perpendicular to the view: the normal lies along the direction.
        EXPECT_NEAR(std::fabs(normal.Dot(camera->GetDirection())), normal.Length(), 1e-4f);
        EXPECT_NEAR((c[1] - c[0]).Length(), 2.0f, 1e-5f);  // sides of 2 s
        EXPECT_NEAR((c[2] - c[1]).Length(), 2.0f, 1e-5f);
    }
}

TEST(KyrParticles, TheQuadMeshHasTwoTrianglesPerParticleAndTheChosenCoordinateSets) {
    KyrRef<KyrParticles> particles = TwoParticles();
    particles->SetUseTexture(0, true);
    particles->SetUseTexture(4, true);
    particles->GenerateQuads(*CameraAt({0, 0, 10}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}));
    const KyrTriMesh* quads = particles->GetQuadMesh();
    EXPECT_EQ(quads->GetTriangleQuantity(), 4);
    // Both triangles of a quad share the diagonal from corner 0 to corner 2, and the second
    // particle repeats the pattern with 4 added to each index.
    EXPECT_EQ(quads->GetIndices()->Elements(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    ASSERT_NE(quads->GetTextureCoordinates(0), nullptr);
    // Element 5 is corner 1 of the second quad and element 6 its corner 2, so the coordinates
    // restart with each particle. A set that was not chosen stays null instead of being filled
    // with zeros.
    EXPECT_EQ(quads->GetTextureCoordinates(0)->Elements()[5], (KyrVector2f{0, 1}));
    EXPECT_EQ(quads->GetTextureCoordinates(4)->Elements()[6], (KyrVector2f{1, 1}));
    EXPECT_EQ(quads->GetTextureCoordinates(1), nullptr);
}

TEST(KyrParticles, TheDrawnParticlesNeverPassTheCentresOrSizes) {
    struct Case {
        int32_t active;
        size_t sizes;
        int32_t drawn;
    };
    // The drawn number is the least of the active quantity, the centres (2 here) and the sizes,
    // and not below 0. So 1000 active gives 2, -3 gives 0, and 2 active with one size gives 1.
    const Case cases[] = {{2, 2, 2}, {1, 2, 1}, {-3, 2, 0}, {1000, 2, 2}, {2, 1, 1}, {2, 0, 0}};
    for (const Case& c : cases) {
        KyrRef<KyrParticles> particles = TwoParticles();
        particles->SetActiveQuantity(c.active);
        // Sizes() gives access to the set's own array, so a caller can change its length without
        // the set being told. The count therefore has to be worked out from the current length
        // when quads are generated.
        particles->Sizes().resize(c.sizes);
        EXPECT_EQ(particles->GetDrawnQuantity(), c.drawn) << c.active << " active, " << c.sizes << " sizes";
        particles->GenerateQuads(*CameraAt({0, 0, 10}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}));
        EXPECT_EQ(particles->GetQuadMesh()->GetVertexQuantity(), 4 * c.drawn);
    }
}

TEST(KyrParticles, QuadsAreRewrittenInPlaceFromFrameToFrame) {
    KyrRef<KyrParticles> particles = TwoParticles();
    const KyrRef<KyrCamera> camera = CameraAt({0, 0, 10}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    particles->GenerateQuads(*camera);
    const KyrTriMesh* first = particles->GetQuadMesh();
    // Keeps the raw address of the vertex storage. The last check reads through it after the
    // second call, so it depends on the buffer not having been reallocated: (5, 5, 5) - (-1, 1, 0)
    // = (6, 4, 5).
    const KyrVector3f* corners = particles->GetQuadMesh()->GetVertices()->Elements().data();
    particles->GetVertices()->Elements()[0] = {5, 5, 5};
    particles->GenerateQuads(*camera);
    EXPECT_EQ(particles->GetQuadMesh(), first);
    EXPECT_EQ(particles->GetQuadMesh()->GetVertices()->Elements().data(), corners);
    ExpectNear(corners[0], {6, 4, 5});
}

TEST(KyrParticles, ARecordKeepsSizesAndFlags) {
    KyrRef<KyrParticles> particles = TwoParticles();
    particles->SetUseTexture(2, true);
    particles->SetUseTexture(4, true);
    const std::vector<uint8_t> body = testing::SaveBody(particles.Get());
    KyrStream stream;
    ASSERT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data())) << stream.GetLastError();
    auto* loaded = KyrCast<KyrParticles>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Sizes(), (std::vector<float>{2.0f, 4.0f}));
    EXPECT_EQ(loaded->GetSizeAdjust(), 0.5f);
    EXPECT_EQ(loaded->GetActiveQuantity(), 2);
    EXPECT_FALSE(loaded->UsesTexture(0));
    EXPECT_TRUE(loaded->UsesTexture(2));
    EXPECT_TRUE(loaded->UsesTexture(4));
    ASSERT_NE(loaded->GetQuadMesh(), nullptr);  // built on load
    EXPECT_EQ(loaded->GetQuadMesh()->GetTriangleQuantity(), 4);
    EXPECT_EQ(loaded->DiskUsed(), particles->DiskUsed());
    const std::string tree = stream.SaveText("particles", 1, true);
    EXPECT_NE(tree.find("use textureB = true"), std::string::npos);
    EXPECT_NE(tree.find("4.000000"), std::string::npos);

    // Sizes that run past the record fail the load.
    std::vector<uint8_t> truncated = body;
    // The shortened length is also what LoadBuffer is told, so the reader has to notice that the
    // fields need more bytes than remain and fail rather than read past the end.
    truncated.resize(body.size() - 9);
    KyrStream broken;
    EXPECT_FALSE(broken.LoadBuffer(0, int32_t(truncated.size()), truncated.data()));
}

TEST(KyrParticles, AVertexQuantityBeyondTheRecordFailsTheLoadWithoutAllocatingIt) {
    KyrRef<KyrParticles> particles = new KyrParticles();
    // With no vertices, normals, colours or sizes there is nothing of variable length behind the
    // vertex quantity, which keeps its distance from the end of the record fixed.
    particles->SetData(0, nullptr, nullptr, nullptr);
    const std::vector<uint8_t> body = testing::SaveBody(particles.Get());
    // The geometry's vertex quantity sits 68 bytes before the particle
    // fields' 13: the 12 links and the bound follow it.
    for (const int32_t lie : {-1, 0x7FFFFFFF}) {
        std::vector<uint8_t> hostile = body;
        const size_t at = body.size() - 13 - 68;
        // Writes the count low byte first, as the record stores it. The cast to unsigned comes
        // before the shift so that -1 gives four bytes of 0xFF.
        for (int i = 0; i < 4; ++i) hostile[at + size_t(i)] = uint8_t(uint32_t(lie) >> (8 * i));
        KyrStream stream;
        EXPECT_FALSE(stream.LoadBuffer(0, int32_t(hostile.size()), hostile.data())) << lie;
    }
}

// ---- Motion ----

// Particles under a controller whose time is clamped to [0, 2].
class ParticleMotion : public ::testing::Test {
protected:
    void SetUp() override {
        // The particles need their data before the controller is attached, because the controller
        // takes its array lengths from them at that moment. The default time range is replaced so
        // that later times are held to 2.
        particles_ = TwoParticles();
        controller_ = new KyrParticleController();
        controller_->SetTimeRange(0.0f, 2.0f);
        particles_->AttachController(controller_);
    }
    KyrRef<KyrParticles> particles_;
    // A plain pointer without a reference of its own; it is used only while particles_ keeps the
    // controller attached.
    KyrParticleController* controller_ = nullptr;
};

TEST_F(ParticleMotion, AttachingSizesTheArraysAtTheirDefaults) {
    EXPECT_EQ(controller_->GetObject(), particles_.Get());
    EXPECT_EQ(controller_->Motion().GetPointCount(), 2);
    // The default axis is z. Several tests below set only speeds and count on motion along z and
    // turns about z.
    EXPECT_EQ(controller_->Motion().point_linear_axes[1], (KyrVector3f{0, 0, 1}));
    EXPECT_EQ(controller_->PointSizeChanges(), (std::vector<float>{0, 0}));
}

TEST_F(ParticleMotion, TheSystemMovesByTheControlTimeAtEveryUpdate) {
    controller_->Motion().system_linear_speed = 1.0f;
    controller_->Update(5.0f);  // clamped to 2
    // The step is speed × control time, not speed × the time since the last update. Two updates at
    // the clamped time 2 therefore add 2 each, though the time passed in did not change.
    EXPECT_EQ(particles_->Local().translate, (KyrVector3f{0, 0, 2}));
    controller_->Update(5.0f);
    EXPECT_EQ(particles_->Local().translate, (KyrVector3f{0, 0, 4}));

    controller_->Motion().system_linear_speed = 0.0f;
    // The linear speed is cleared first so that this part turns the system only. The angle is π/4
    // × 2 = π/2 about z, which carries the x axis onto the y axis.
    controller_->Motion().system_angular_speed = kPi / 4;  // a quarter turn at time 2
    controller_->Update(2.0f);
    const KyrMatrix3 r = KyrMatrix3::Rotation(particles_->Local().rotate);
    ExpectNear(r * KyrVector3f{1, 0, 0}, {0, 1, 0});
}

TEST_F(ParticleMotion, ShrinkingStopsAtZero) {
    controller_->system_size_change = -0.1f;
    controller_->Update(1.0f);
    // The adjust goes from 0.5 to 0.5 - 0.1 × 1 = 0.4, then loses 0.1 × 2 = 0.2 in each of the
    // next two updates and arrives at 0.
    EXPECT_FLOAT_EQ(particles_->GetSizeAdjust(), 0.4f);
    controller_->Update(2.0f);
    controller_->Update(2.0f);
    EXPECT_EQ(particles_->GetSizeAdjust(), 0.0f);
    controller_->system_size_change = 0.0f;
    controller_->Update(2.0f);
    EXPECT_EQ(particles_->GetSizeAdjust(), 0.0f);
}

TEST_F(ParticleMotion, EachActiveParticleMovesTurnsAndGrowsOnItsOwn) {
    KyrPointMotion& motion = controller_->Motion();
    motion.point_linear_speeds = {0.5f, 3.0f};
    motion.point_linear_axes = {{1, 0, 0}, {0, 1, 0}};
    motion.point_angular_speeds = {kPi / 4, 0.0f};
    controller_->PointSizeChanges() = {1.0f, 1.0f};
    particles_->SetActiveQuantity(1);  // the second one stays
    controller_->Update(2.0f);
    const auto& centres = particles_->GetVertices()->Elements();
    // The first centre moves 0.5 × 2 = 1 along x, and its size below grows from 2 by 1 × 2 to 4.
    ExpectNear(centres[0], {2, 2, 3});
    ExpectNear(particles_->GetNormals()->Elements()[0], {0, 1, 0});  // (1, 0, 0) a quarter about z
    EXPECT_EQ(particles_->Sizes()[0], 4.0f);
    EXPECT_EQ(centres[1], (KyrVector3f{0, 0, 0}));
    // This 4 is the starting size, not growth: had the second particle been updated it would be 4
    // + 1 × 2 = 6, and its centre would have moved 6 along y.
    EXPECT_EQ(particles_->Sizes()[1], 4.0f);
}

TEST_F(ParticleMotion, ANormalTurnedToNothingBecomesZero) {
    // The length 1e-9 is too small to normalise after the turn. The angular speed below must not
    // be 0 for this particle, so that its normal is actually turned; the result is a zero vector
    // rather than a division by almost nothing.
    particles_->GetNormals()->Elements()[0] = {1e-9f, 0, 0};
    controller_->Motion().point_angular_speeds = {1.0f, 0.0f};
    controller_->Update(1.0f);
    EXPECT_EQ(particles_->GetNormals()->Elements()[0], (KyrVector3f{0, 0, 0}));
}

TEST_F(ParticleMotion, AnInactiveControllerOrABadQuantityMovesNothing) {
    controller_->Motion().point_linear_speeds = {1.0f, 1.0f};
    controller_->Motion().system_linear_speed = 1.0f;
    controller_->SetActive(false);
    controller_->Update(2.0f);
    EXPECT_EQ(particles_->Local().translate, (KyrVector3f{0, 0, 0}));
    controller_->SetActive(true);
    particles_->SetActiveQuantity(-5);
    controller_->Update(2.0f);
    EXPECT_EQ(particles_->GetVertices()->Elements()[0], (KyrVector3f{1, 2, 3}));
    particles_->SetActiveQuantity(99);  // held to the two there are
    controller_->Update(2.0f);
    // One update at time 2 moves the second centre 1 × 2 along z. The update with quantity -5 has
    // added nothing, or this would read 4.
    EXPECT_EQ(particles_->GetVertices()->Elements()[1], (KyrVector3f{0, 0, 2}));
}

TEST(KyrPointController, MovesAPointSetAndItsActivePointsWithoutSizes) {
    KyrRef<KyrPolypoint> points = new KyrPolypoint();
    points->SetData(3, new KyrSmartVector3fDataContainer({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), nullptr, nullptr);
    points->SetActiveQuantity(2);
    auto* controller = new KyrPointController();
    controller->SetTimeRange(0.0f, 10.0f);
    points->AttachController(controller);
    // The arrays follow the vertex quantity of 3, not the active quantity of 2, so points can be
    // activated later without resizing. Speeds are set after attaching because attaching fills the
    // arrays with defaults.
    ASSERT_EQ(controller->Motion().GetPointCount(), 3);
    controller->Motion().system_linear_speed = 2.0f;
    controller->Motion().system_linear_axis = {1, 0, 0};
    controller->Motion().point_linear_speeds = {1.0f, 1.0f, 1.0f};
    for (const float t : {0.5f, 1.5f}) controller->Update(t);  // 0.5 then 1.5 more
    // The updates add 2 × 0.5 = 1 and 2 × 1.5 = 3 along x, 4 in all. The active points likewise
    // gather 0.5 + 1.5 = 2 along their default z axis.
    EXPECT_EQ(points->Local().translate, (KyrVector3f{4, 0, 0}));
    const auto& positions = points->GetVertices()->Elements();
    EXPECT_EQ(positions[0], (KyrVector3f{0, 0, 2}));
    EXPECT_EQ(positions[1], (KyrVector3f{1, 0, 2}));
    EXPECT_EQ(positions[2], (KyrVector3f{2, 0, 0}));  // beyond the active quantity
}

TEST(KyrPointController, RecordsKeepTheMotionAndItsSize) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrRef<KyrParticles> particles = TwoParticles();
    auto* particle_controller = new KyrParticleController();
    particles->AttachController(particle_controller);
    particle_controller->Motion().point_angular_axes[1] = {1, 0, 0};
    particle_controller->PointSizeChanges() = {0.25f, 0.5f};
    particle_controller->system_size_change = -2.0f;
    auto* points = new KyrPolypoint();
    points->SetData(1, new KyrSmartVector3fDataContainer({{0, 0, 0}}), nullptr, nullptr);
    auto* point_controller = new KyrPointController();
    points->AttachController(point_controller);
    point_controller->Motion().point_linear_speeds = {7.0f};
    root->AttachChild(particles.Get());
    root->AttachChild(points);
    // Controller fields, then 40 bytes and 36 per particle, or 36 bytes and
    // 32 per point.
    KyrRef<KyrParticleController> bare_particles = new KyrParticleController();
    KyrRef<KyrPointController> bare_points = new KyrPointController();
    // The 4 is the float system_size_change. Comparing whole sizes this way cancels the controller
    // fields common to both kinds.
    EXPECT_EQ(bare_particles->DiskUsed() - bare_points->DiskUsed(), 4 + 3);  // and a class key 3 letters longer
    // A point's 32 bytes are two speeds of 4 and two axes of 12; a particle adds 4 for its size
    // change, making 36.
    EXPECT_EQ(particle_controller->DiskUsed() - bare_particles->DiskUsed(), 2 * 36);
    EXPECT_EQ(point_controller->DiskUsed() - bare_points->DiskUsed(), 32);

    const std::vector<uint8_t> body = testing::SaveBody(root.Get());
    KyrStream stream;
    ASSERT_TRUE(stream.LoadBuffer(0, int32_t(body.size()), body.data())) << stream.GetLastError();
    auto* loaded = KyrCast<KyrNode>(stream.GetObjectAt(0));
    // Children come back in the order they were attached, so index 0 is the particle set and index
    // 1 the point set.
    auto* loaded_particles = KyrCast<KyrParticleController>(loaded->GetChild(0)->GetControllers());
    auto* loaded_points = KyrCast<KyrPointController>(loaded->GetChild(1)->GetControllers());
    ASSERT_NE(loaded_particles, nullptr);
    ASSERT_NE(loaded_points, nullptr);
    EXPECT_EQ(loaded_particles->Motion().point_angular_axes[1], (KyrVector3f{1, 0, 0}));
    EXPECT_EQ(loaded_particles->PointSizeChanges(), (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(loaded_particles->system_size_change, -2.0f);
    EXPECT_EQ(loaded_points->Motion().point_linear_speeds, (std::vector<float>{7.0f}));
}

TEST(KyrPointController, PointCountsBeyondTheRecordFailTheLoad) {
    using testing::SceneBytes;
    // Saves a valid record, cuts the given number of bytes off its end and puts the tail in their
    // place. The first case for each type loads successfully, which shows that the cut falls on
    // the field boundary and that the refusals come from the counts.
    const auto loads = [](KyrObject* controller, size_t dropped, const SceneBytes& tail) {
        std::vector<uint8_t> body = testing::SaveBody(controller);
        body.resize(body.size() - dropped);
        body.insert(body.end(), tail.bytes().begin(), tail.bytes().end());
        KyrStream stream;
        return stream.LoadBuffer(0, int32_t(body.size()), body.data());
    };
    KyrRef<KyrPointController> points = new KyrPointController();  // ends with count 0
    KyrRef<KyrParticleController> particles = new KyrParticleController();  // count 0, size change
    EXPECT_TRUE(loads(points.Get(), 4, SceneBytes().i32(0)));
    EXPECT_FALSE(loads(points.Get(), 4, SceneBytes().i32(-1)));
    // At 32 bytes a point this count needs 2^33 bytes, which wraps to 0 in 32-bit arithmetic. The
    // size check has to compare without that wrap, or the 64 bytes supplied would seem enough.
    EXPECT_FALSE(loads(points.Get(), 4, SceneBytes().i32(0x10000000).zeros(64)));
    EXPECT_TRUE(loads(particles.Get(), 8, SceneBytes().i32(1).zeros(36).f32(0)));
    // Two particles need 72 bytes and the size change 4 more, but only 40 follow the count. The
    // case before has one particle and exactly those 40.
    EXPECT_FALSE(loads(particles.Get(), 8, SceneBytes().i32(2).zeros(36).f32(0)));
}

}  // namespace
}  // namespace vistrada
