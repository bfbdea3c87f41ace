// Cameras and lights: defaults, records and round trips, the frustum and its
// world planes, culling, frames and targets from their nodes, light placement
// and software lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scene/lights/kyr_ambient_light.h"
#include "scene/cameras/kyr_camera.h"
#include "scene/nodes/kyr_camera_node.h"
#include "scene/nodes/kyr_camera_target_node.h"
#include "scene/lights/kyr_directional_light.h"
#include "scene/nodes/kyr_light_node.h"
#include "scene/nodes/kyr_light_target_node.h"
#include "scene/lights/kyr_point_light.h"
#include "scene/lights/kyr_spot_light.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/scene_fixture.h"

namespace vistrada {
namespace {

using testing::SceneBytes;

// Tests cameras and lights against values worked out by hand, from single setters up to whole node
// trees. Helpers compare vectors within a tolerance, build quarter turns, send an object through
// save and load, and search its debug text. The camera tests cover the frustum, the world planes
// and their culling bits, the depth range and the stream record; the light tests cover record
// sizes, aiming and per-vertex colours. Where nodes are involved, the placement comes from
// UpdateGeometricState on the root, so the expected frames hold only after that call.
void ExpectNear(const KyrVector3f& actual, const KyrVector3f& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A quarter turn about a unit axis.
KyrQuaternion QuarterTurn(float x, float y, float z) {
    // The quaternion is given as w, x, y, z and holds half the angle: cos 45 and sin 45 degrees
    // are both sqrt(0.5), about 0.7071. The axis must have length 1 or the result is no pure
    // rotation.
    const float s = std::sqrt(0.5f);
    return {s, x * s, y * s, z * s};
}

// Saves the object, loads the bytes into a new stream, then saves the loaded object again and
// compares the two byte for byte. A field that is written but not read back shows up here without
// a check of its own; a field that is not streamed does not, so tests check those separately. The
// result is null if the load or the cast fails, and the returned reference keeps the object alive
// after the local stream is gone.
template <class T>
KyrRef<T> RoundTrip(T* object, std::vector<uint8_t>* saved = nullptr) {
    const std::vector<uint8_t> body = testing::SaveBody(object);
    KyrStream stream;
    EXPECT_TRUE(stream.LoadBuffer(0, static_cast<int32_t>(body.size()), body.data())) << stream.GetLastError();
    KyrRef<T> loaded = KyrCast<T>(stream.GetObjectAt(0));
    EXPECT_NE(loaded.Get(), nullptr);
    if (loaded) {
        EXPECT_EQ(testing::SaveBody(loaded.Get()), body);
    }
    if (saved) *saved = body;
    return loaded;
}

// Drops the first string of the tree and copies the rest, so the result stays valid after the tree
// is released. The tree must hold at least one string for begin() + 1 to be valid.
std::vector<std::string> OwnLines(const KyrObject& object) {
    const auto tree = object.BuildStringTree(true);
    return {tree->GetStrings().begin() + 1, tree->GetStrings().end()};
}

// Matches a whole line, not a part of it, so the number format and the spacing of the expected
// text count too.
bool HasLine(const KyrObject& object, const std::string& line) {
    const std::vector<std::string> lines = OwnLines(object);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- Cameras ---------------------------------------------------------------

TEST(KyrCamera, DefaultsPropertiesAndDebugText) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    EXPECT_EQ(camera->GetFrustumNear(), 1.0f);
    EXPECT_EQ(camera->GetFrustumFar(), 2.0f);
    EXPECT_EQ(camera->GetFrustumLeft(), -0.5f);
    EXPECT_EQ(camera->GetFrustumTop(), 0.5f);
    EXPECT_EQ(camera->GetViewportRight(), 1.0f);
    EXPECT_EQ(camera->GetViewportBottom(), 0.0f);
    EXPECT_EQ(camera->GetFOV(), 3.1415927f);
    EXPECT_EQ(camera->GetTargetDistance(), 10.0f);
    EXPECT_EQ(camera->GetClipNear(), 1.0f);
    EXPECT_EQ(camera->GetClipFar(), 2.0f);
    EXPECT_EQ(camera->GetPlaneQuantity(), 6);
    EXPECT_EQ(camera->GetViewAxis(), 2);
    // The plane state has one bit per plane, and all 32 start set, which means that each plane is
    // still to be tested.
    EXPECT_EQ(camera->GetPlaneState(), 0xFFFFFFFFu);
    // The eight camera properties have consecutive ids; the ids just before and after the range
    // must give null.
    for (uint32_t id = 1224; id <= 1231; ++id) EXPECT_NE(camera->GetProperty(id), nullptr) << id;
    EXPECT_EQ(camera->GetProperty(1223), nullptr);
    EXPECT_EQ(camera->GetProperty(1232), nullptr);

    EXPECT_TRUE(HasLine(*camera, "frustum = n: 1.000000, f:2.000000, l:-0.500000, r:0.500000, t:0.500000, b:-0.500000"));
    EXPECT_TRUE(HasLine(*camera, "viewport = l: 0.000000, r:1.000000, t:1.000000, b:0.000000"));
    EXPECT_TRUE(HasLine(*camera, "direction vec = (x: 0.000000, y: 0.000000, z: 1.000000)"));
    EXPECT_TRUE(HasLine(*camera, "type = FREE"));
    EXPECT_TRUE(HasLine(*camera, "ortographics = false"));
    // The view axis is printed for a TARGET camera but not for a FREE one, so the same line is
    // looked for before and after the type changes.
    EXPECT_FALSE(HasLine(*camera, "view axis = 2"));
    camera->SetCameraType(KyrCamera::TARGET);
    EXPECT_TRUE(HasLine(*camera, "view axis = 2"));
}

TEST(KyrCamera, FrustumFromAFieldOfView) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    // The arguments are the field of view in degrees, the aspect ratio, near and far. The top is
    // near * tan(90 / 2) = 1 and the right is top * aspect = 1 * 2 = 2, with bottom and left
    // mirrored. Setting the frustum also resets the clip range to near and far.
    camera->SetFrustum(90.0f, 2.0f, 1.0f, 50.0f);
    EXPECT_NEAR(camera->GetFrustumTop(), 1.0f, 1e-6);
    EXPECT_NEAR(camera->GetFrustumBottom(), -1.0f, 1e-6);
    EXPECT_NEAR(camera->GetFrustumRight(), 2.0f, 1e-6);
    EXPECT_NEAR(camera->GetFrustumLeft(), -2.0f, 1e-6);
    EXPECT_EQ(camera->GetClipNear(), 1.0f);
    EXPECT_EQ(camera->GetClipFar(), 50.0f);
    camera->SetFrustumFar(80.0f);
    EXPECT_EQ(camera->GetClipFar(), 80.0f);
    // This overload takes near, far, left, right, top and bottom, and the sides need not be
    // symmetric.
    camera->SetFrustum(2.0f, 40.0f, -1.0f, 3.0f, 2.0f, -0.5f);
    EXPECT_EQ(camera->GetClipNear(), 2.0f);
    EXPECT_EQ(camera->GetFrustumRight(), 3.0f);
}

// A camera at (1, 2, 3) looking down -z with a 90-degree frustum (near 1,
// far 10): each plane against values worked out by hand.
TEST(KyrCamera, WorldPlanesFromTheFrameAndFrustum) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetFrustum(1.0f, 10.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    // The arguments are location, left, up and direction. Each side plane's normal mixes one axis
    // with the direction by its coefficient pair: the first pair (s, s) gives s * (1, 0, 0) + s *
    // (0, 0, -1) = (s, 0, -s). The constant is the normal dotted with a point on the plane, here
    // the location, so s * 1 - s * 3.
    camera->SetFrame({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    const float s = std::sqrt(0.5f);
    const float* pairs = camera->GetSidePlaneCoefficients();
    const float expected_pairs[8] = {s, s, -s, s, s, s, -s, s};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(pairs[i], expected_pairs[i], 1e-6) << i;
    const KyrPlane expected[6] = {
        {{s, 0, -s}, s * 1 - s * 3},       // left
        {{-s, 0, -s}, -s * 1 - s * 3},     // right
        {{0, s, -s}, s * 2 - s * 3},       // bottom
        {{0, -s, -s}, -s * 2 - s * 3},     // top
        {{0, 0, 1}, -(-3.0f + 10.0f)},     // far
        {{0, 0, -1}, -3.0f + 1.0f},        // near
    };
    ASSERT_EQ(camera->GetPlaneQuantity(), 6);
    // The order of the planes is also the order of their bits in the plane state: bit 0 is left,
    // bit 1 right, and so on to bit 5 for near.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(camera->GetPlane(i)->normal, expected[i].normal);
        EXPECT_NEAR(camera->GetPlane(i)->constant, expected[i].constant, 1e-5);
    }
    EXPECT_EQ(camera->GetPlane(6), nullptr);

    // Culling: inside every plane clears all six bits; behind the camera is
    // culled; across the right plane keeps that plane's bit.
    camera->SetPlaneState(0xFFFFFFFFu);
    // The sphere lies 5 units ahead of the camera. Its distance is 5 * s = 3.54 to each side
    // plane, 5 to the far plane and 4 to the near plane, all above the radius 0.5. A plane with
    // the bound wholly inside needs no further test, so its bit is cleared and 0xFFFFFFFF becomes
    // 0xFFFFFFC0.
    EXPECT_FALSE(camera->Culled({{1, 2, -2}, 0.5f}));
    EXPECT_EQ(camera->GetPlaneState(), 0xFFFFFFC0u);
    camera->SetPlaneState(0xFFFFFFFFu);
    // For the near plane the signed distance is -10 + 2 = -8, below -1, so the whole sphere is
    // outside. The state has to be refilled before each case because Culled clears bits in it.
    EXPECT_TRUE(camera->Culled({{1, 2, 10}, 1.0f}));
    camera->SetPlaneState(0xFFFFFFFFu);
    // The right plane gives -s * 6 + s * 2 + s * 4 = 0, within the radius of 1, so its bit 0x02
    // stays set while the other five are cleared.
    EXPECT_FALSE(camera->Culled({{6, 2, -2}, 1.0f}));  // the right plane passes through x = 6 at z = -2
    EXPECT_EQ(camera->GetPlaneState() & 0x3Fu, 0x02u);
    camera->SetPlaneState(0);  // no plane left to test: nothing is culled
    EXPECT_FALSE(camera->Culled({{1, 2, 10}, 1.0f}));
}

TEST(KyrCamera, PushedPlanesStopAt32AndTheFrustumPlanesStay) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    // The six frustum planes and 26 pushed ones make 32, as many as the plane state has bits. A
    // further push returns false and leaves the quantity alone.
    for (int i = 0; i < 26; ++i) EXPECT_TRUE(camera->PushPlane({{0, 1, 0}, float(i)}));
    EXPECT_FALSE(camera->PushPlane({{0, 1, 0}, 99.0f}));
    EXPECT_EQ(camera->GetPlaneQuantity(), 32);
    // Pushed planes take indices 6 to 31, so the last accepted one, with i = 25, sits at index 31.
    EXPECT_EQ(camera->GetPlane(31)->constant, 25.0f);
    camera->SetPlaneState(0xFFFFFFFFu);
    EXPECT_TRUE(camera->Culled({{0, 20, 0}, 1.0f}));  // below the pushed plane y = 25
    // There are 14 more pops than pushed planes; the surplus ones do nothing, so the frustum
    // planes cannot be popped off.
    for (int i = 0; i < 40; ++i) camera->PopPlane();
    EXPECT_EQ(camera->GetPlaneQuantity(), 6);
}

// The frustum's near and far are the scene's depth partition; the clip
// range is the slice of it this camera draws into.
TEST(KyrCamera, DepthRangeOfTheClipDistances) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    float low = -1;
    float high = -1;
    camera->GetDepthRange(low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 1.0f);
    camera->SetFrustum(1.0f, 101.0f, -1, 1, 1, -1);
    // The clip range is set after the frustum, because SetFrustum overwrites it. Each end is
    // measured as a share of the frustum span: (51 - 1) / (101 - 1) = 0.5 and (101 - 1) / 100 = 1.
    camera->SetClip(51.0f, 101.0f);
    camera->GetDepthRange(low, high);
    EXPECT_FLOAT_EQ(low, 0.5f);
    EXPECT_FLOAT_EQ(high, 1.0f);
    // Near and far are equal, so the span would be a zero divisor. With 1 in its place the clip
    // range 3 to 4 gives (3 - 3) / 1 = 0 and (4 - 3) / 1 = 1.
    camera->SetFrustum(3.0f, 3.0f, -1, 1, 1, -1);  // no span: taken as 1
    camera->SetClip(3.0f, 4.0f);
    camera->GetDepthRange(low, high);
    EXPECT_FLOAT_EQ(low, 0.0f);
    EXPECT_FLOAT_EQ(high, 1.0f);
}

TEST(KyrCamera, UpdateTimeRecomputesThePlanesFromAnimatedFields) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetFrame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    auto* controller = new testing::TestController();
    camera->AttachController(controller);
    *static_cast<float*>(camera->GetProperty(1227)) = 3.0f;  // as a track would write the frustum near
    // Writing through the property pointer goes past the setters, so the near plane still has the
    // constant of the old distance 1 until UpdateTime rebuilds it. With the camera at the origin
    // that constant is simply the near distance, which is why it becomes 3 afterwards.
    EXPECT_FLOAT_EQ(camera->GetPlane(5)->constant, 1.0f);
    camera->UpdateTime(0.25f);
    EXPECT_EQ(controller->updates, 1);
    EXPECT_FLOAT_EQ(camera->GetPlane(5)->constant, 3.0f);
}

TEST(KyrCamera, RecordsRoundTripAndReadExactlyTheirPlanes) {
    KyrRef<KyrCamera> camera = new KyrCamera();
    camera->SetName("cam");
    camera->SetFrustum(45.0f, 1.25f, 0.5f, 300.0f);
    camera->SetViewport(0.1f, 0.9f, 0.8f, 0.2f);
    camera->SetFrame({1, 2, 3}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
    camera->SetCameraType(KyrCamera::TARGET);
    camera->SetFOV(45.0f);
    camera->SetTargetDistance(7.5f);
    camera->SetOrtographic(true);
    camera->SetViewAxis(1);
    camera->SetViewFlip(true);
    camera->SetInheritTargetUp(true);
    camera->PushPlane({{0, 0, 1}, 4.0f});
    camera->SetRoll(30.0f);  // not streamed
    // The sum is a fixed head of 21 bytes, the 9 letters of the class name, the 3 of "cam", 116
    // bytes of camera fields and 16 bytes for each of the 7 planes, the pushed one included.
    EXPECT_EQ(camera->DiskUsed(), 21 + 9 + 3 + 116 + 16 * 7);
    std::vector<uint8_t> body;
    KyrRef<KyrCamera> loaded = RoundTrip(camera.Get(), &body);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetPlaneQuantity(), 7);
    EXPECT_EQ(loaded->GetPlane(6)->constant, 4.0f);
    EXPECT_TRUE(loaded->IsOrtographic());
    EXPECT_EQ(loaded->GetViewAxis(), 1);
    // The roll of 30 is left out of the record, so the loaded camera has 0 and not the saved
    // camera's value.
    EXPECT_EQ(loaded->GetRoll(), 0.0f);
    EXPECT_EQ(loaded->GetFrustumFar(), 300.0f);
    EXPECT_EQ(loaded->GetViewportTop(), 0.8f);
    // The side-plane coefficients follow the loaded frustum.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(loaded->GetSidePlaneCoefficients()[i], camera->GetSidePlaneCoefficients()[i]);

    // A hand-made record with six planes: 96 bytes of planes, then the type.
    const auto record = [](int32_t planes, int32_t type, uint8_t view_axis) {
        SceneBytes bytes;
        bytes.top().object("KyrCamera", 1).f32(1).f32(2).f32(-0.5f).f32(0.5f).f32(0.5f).f32(-0.5f);
        bytes.f32(0).f32(1).f32(1).f32(0);                                // viewport
        bytes.zeros(12).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1);  // frame
        bytes.i32(planes);
        // The count is written as given, but the loop is clamped at zero, so a count of -1 yields
        // a record with no plane data. Plane i has the constant i, which lets the check on the
        // last plane show that the planes were read in order.
        for (int i = 0; i < std::max(planes, 0); ++i) bytes.f32(0).f32(0).f32(1).f32(float(i));
        bytes.i32(type).f32(60).f32(10).u8(0).u8(view_axis).u8(0).u8(0).f32(1).f32(2);
        return bytes;
    };
    struct Case {
        int32_t planes;
        int32_t type;
        uint8_t view_axis;
        bool loads;
        int32_t expected_type;
        uint8_t expected_axis;
    };
    // A plane count from 0 to 32 loads, and 33 or -1 makes the whole load fail. An unknown type or
    // view axis is milder: type 2 and axis 3 fall back to FREE and 2 and the record still loads.
    const Case cases[] = {
        {6, KyrCamera::TARGET, 0, true, KyrCamera::TARGET, 0},
        {0, KyrCamera::FREE, 2, true, KyrCamera::FREE, 2},
        {32, 2, 3, true, KyrCamera::FREE, 2},  // out of range: the defaults
        {33, KyrCamera::FREE, 2, false, 0, 0},
        {-1, KyrCamera::FREE, 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planes);
        const SceneBytes bytes = record(c.planes, c.type, c.view_axis);
        if (c.planes == 6) {
            // The last term, 212, is the 116 bytes of camera fields plus 6 * 16 = 96 bytes of
            // planes.
            EXPECT_EQ(bytes.size(), 13 + 4 + 9 + 4 + 4 + 1 + 4 + 4 + 212);
        }
        KyrStream stream;
        ASSERT_EQ(stream.LoadBuffer(0, bytes.size(), bytes.bytes().data()), c.loads) << stream.GetLastError();
        if (!c.loads) {
            if (c.planes > 32) {
                EXPECT_NE(stream.GetLastError().find("33 planes"), std::string::npos);
            }
            continue;
        }
        auto* cam = KyrCast<KyrCamera>(stream.GetObjectAt(0));
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->GetCameraType(), c.expected_type);
        EXPECT_EQ(cam->GetViewAxis(), c.expected_axis);
        // These fields come after the planes in the record, so they read correctly only if the
        // loader consumed exactly the stated number of planes.
        EXPECT_EQ(cam->GetFOV(), 60.0f);
        EXPECT_EQ(cam->GetClipFar(), 2.0f);
        // The loaded count replaces the six planes of a new camera, so a record with 0 planes
        // leaves none at all.
        EXPECT_EQ(cam->GetPlaneQuantity(), c.planes);
        if (c.planes > 0) {
            EXPECT_EQ(cam->GetPlane(c.planes - 1)->constant, float(c.planes - 1));
        }
    }
}

// The camera node sets the frame from its offset world; the target node
// gives a target camera its aim, distance and up vector.
TEST(KyrCamera, FramesFromCameraNodesWithOffsetsAndTargets) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrRef<KyrCamera> free = new KyrCamera();
    auto* free_node = new KyrCameraNode(free.Get());
    free_node->Local().translate = {0, 1, 0};
    free_node->Local().rotate = QuarterTurn(0, 1, 0);  // the node's z axis along world x
    free_node->Offset().translate = {0, 0, 2};
    root->AttachChild(free_node);

    KyrRef<KyrCamera> aimed = new KyrCamera();
    aimed->SetCameraType(KyrCamera::TARGET);
    aimed->SetInheritTargetUp(true);
    auto* aimed_node = new KyrCameraNode(aimed.Get());
    aimed_node->Local().translate = {0, 0, 4};
    auto* target_node = new KyrCameraTargetNode(aimed.Get());
    target_node->Local().translate = {3, 0, 0};
    target_node->Local().rotate = QuarterTurn(1, 0, 0);  // the target's z axis along world -y
    root->AttachChild(aimed_node);
    root->AttachChild(target_node);
    root->UpdateGeometricState(0.0f, true);
    root->UpdateGeometricState(0.0f, true);  // the camera node ran before its target the first time

    // The offset is turned by the node before it is added: (0, 0, 2) becomes (2, 0, 0), and with
    // the node at (0, 1, 0) the camera lands at (2, 1, 0). A free camera looks along the node's
    // -z, here world -x, and takes its left from the node's x axis.
    ExpectNear(free->GetLocation(), {2, 1, 0});
    ExpectNear(free->GetLeft(), {0, 0, -1});
    ExpectNear(free->GetUp(), {0, 1, 0});
    ExpectNear(free->GetDirection(), {-1, 0, 0});

    ExpectNear(aimed->GetLocation(), {0, 0, 4});
    ExpectNear(aimed->GetTargetLocation(), {3, 0, 0});
    // The direction is the target minus the location, (3, 0, 0) - (0, 0, 4) = (3, 0, -4), whose
    // length 5 is the target distance. Code that needs a unit vector has to normalise it first.
    ExpectNear(aimed->GetDirection(), {3, 0, -4});  // not normalised
    EXPECT_FLOAT_EQ(aimed->GetTargetDistance(), 5.0f);
    // With the target's up inherited, the up vector follows the target node's rotation, not that
    // of the camera's own node.
    ExpectNear(aimed->GetUp(), {0, -1, 0});
    ExpectNear(aimed->GetLeft(), {-1, 0, 0});
}

// ---- Lights ----------------------------------------------------------------

TEST(KyrLight, KindsDefaultsPropertiesAndRecordSizes) {
    // The array order matters: the index is compared with GetLightType and also selects the entry
    // in own_bytes.
    KyrRef<KyrLight> kinds[] = {new KyrAmbientLight(), new KyrDirectionalLight(), new KyrPointLight(),
                                new KyrSpotLight()};
    // Bytes each kind adds to the common light record. A directional light has a 12-byte direction
    // and 3 one-byte fields; a point light has a 12-byte location. A spot light has both of these
    // and two 4-byte floats, angle and exponent: 12 + 12 + 3 + 8 = 35.
    const int32_t own_bytes[] = {0, 15, 12, 35};
    for (int32_t kind = 0; kind < 4; ++kind) {
        const KyrLight& light = *kinds[kind];
        SCOPED_TRACE(light.GetType().GetName());
        EXPECT_EQ(light.GetLightType(), kind);
        EXPECT_EQ(light.constant_attenuation, 1.0f);
        EXPECT_EQ(light.linear_attenuation, 0.0f);
        EXPECT_EQ(light.intensity, 1.0f);
        EXPECT_FALSE(light.attenuate_enabled);
        EXPECT_TRUE(light.light_on);
        EXPECT_TRUE(light.specular_after_texture);
        EXPECT_EQ(light.GetTargetType(), KyrLight::FREE);
        for (uint32_t id = 1124; id <= 1133; ++id) EXPECT_NE(kinds[kind]->GetProperty(id), nullptr) << id;
        // The head grows with the type name: for a 12-letter name it is 21 + 12 = 33 bytes, so a
        // spot light's record takes 33 + 63 + 35 = 131 bytes. The lights have no object name here,
        // which would add its own length.
        const int32_t head = 21 + static_cast<int32_t>(std::strlen(light.GetType().GetName()));
        EXPECT_EQ(light.DiskUsed(), head + 63 + own_bytes[kind]);
    }
    EXPECT_TRUE(kinds[3]->IsDerived(KyrPointLight::ClassType()));
    EXPECT_FALSE(kinds[1]->IsDerived(KyrPointLight::ClassType()));
    for (const uint32_t id : {1774u, 1775u, 1776u}) EXPECT_NE(kinds[3]->GetProperty(id), nullptr) << id;
    EXPECT_NE(kinds[1]->GetProperty(1724), nullptr);
    EXPECT_EQ(static_cast<KyrSpotLight&>(*kinds[3]).direction, (KyrVector3f{0, 0, 1}));
    EXPECT_EQ(static_cast<KyrDirectionalLight&>(*kinds[1]).view_axis, 2);
    // The light level of the debug text.
    const auto tree = kinds[2]->KyrLight::BuildStringTree(true);
    // The qualified call above bypasses virtual dispatch, so these lines come from KyrLight itself
    // and not from the point light's version. The strings are held by reference, so the tree has
    // to outlive them.
    const std::vector<std::string>& lines = tree->GetStrings();
    for (const char* line : {"attenuation = constant: 1.000000, linear: 0.000000, quadratic: 0.000000",
                             "type = FREE", "light on = true", "intensity = 1.000000"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST(KyrLight, EveryKindRoundTripsExactly) {
    auto* spot = new KyrSpotLight();
    spot->SetName("spot");
    spot->ambient = {0.1f, 0.2f, 0.3f};
    spot->quadratic_attenuation = 0.125f;
    spot->attenuate_enabled = true;
    spot->specular_after_texture = false;
    spot->SetTargetType(KyrLight::TARGET);
    spot->SetTargetDistance(12.0f);
    spot->location = {1, 2, 3};
    spot->direction = {0, -1, 0};
    spot->angle = 22.5f;
    spot->exponent = 0.25f;
    spot->view_axis = 0;
    spot->view_flip = true;
    spot->inherit_target_up = true;
    spot->roll = 15.0f;
    // The reference is taken before the round trip so that the light has an owner while it is
    // being saved and compared.
    KyrRef<KyrSpotLight> spot_ref = spot;
    KyrRef<KyrSpotLight> loaded_spot = RoundTrip(spot);
    ASSERT_TRUE(loaded_spot);
    EXPECT_EQ(loaded_spot->angle, 22.5f);
    EXPECT_EQ(loaded_spot->location, (KyrVector3f{1, 2, 3}));
    EXPECT_EQ(loaded_spot->GetTargetDistance(), 12.0f);
    EXPECT_EQ(loaded_spot->roll, 0.0f);  // not streamed

    KyrRef<KyrDirectionalLight> sun = new KyrDirectionalLight();
    sun->location = {9, 9, 9};  // neither streamed nor shown
    sun->direction = {0, 0, -1};
    sun->light_on = false;
    KyrRef<KyrDirectionalLight> loaded_sun = RoundTrip(sun.Get());
    ASSERT_TRUE(loaded_sun);
    // The location (9, 9, 9) set above is not in a directional light's record, so the loaded one
    // keeps the zero default.
    EXPECT_EQ(loaded_sun->location, (KyrVector3f{}));
    EXPECT_FALSE(loaded_sun->light_on);
    EXPECT_FALSE(HasLine(*sun, "location = (x: 9.000000, y: 9.000000, z: 9.000000)"));

    KyrRef<KyrAmbientLight> ambient = new KyrAmbientLight();
    ambient->ambient = {0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(RoundTrip(ambient.Get()));
    KyrRef<KyrPointLight> bulb = new KyrPointLight();
    bulb->location = {4, 5, 6};
    EXPECT_EQ(RoundTrip(bulb.Get())->location, (KyrVector3f{4, 5, 6}));

}

// The light node gives the light its offset world and the time; the light
// target node its target.
TEST(KyrLight, NodesPlaceAndAimTheLights) {
    KyrRef<KyrNode> root = new KyrNode();
    KyrRef<KyrDirectionalLight> sun = new KyrDirectionalLight();
    auto* sun_node = new KyrLightNode(sun.Get());
    sun_node->Local().rotate = QuarterTurn(1, 0, 0);  // -z of the node along world +y
    // The offset is turned with the node: the quarter turn about x takes (0, 0, 1) to (0, -1, 0),
    // which is the location expected below.
    sun_node->Offset().translate = {0, 0, 1};
    root->AttachChild(sun_node);
    KyrRef<KyrPointLight> bulb = new KyrPointLight();
    auto* bulb_node = new KyrLightNode(bulb.Get());
    bulb_node->Local().translate = {1, 2, 3};
    bulb_node->Offset().translate = {0, 1, 0};
    root->AttachChild(bulb_node);

    KyrRef<KyrSpotLight> spot = new KyrSpotLight();
    spot->SetTargetType(KyrLight::TARGET);
    auto* target_node = new KyrLightTargetNode(spot.Get());
    target_node->Local().translate = {0, 0, -10};
    // The target node is attached ahead of the spot's own node, so the target is already placed
    // when the light node is updated. That is why one update is enough here, unlike in the camera
    // test.
    root->AttachChild(target_node);
    auto* spot_node = new KyrLightNode(spot.Get());
    spot_node->Local().translate = {0, 0, 10};
    root->AttachChild(spot_node);
    auto* controller = new testing::TestController();
    spot->AttachController(controller);
    root->UpdateGeometricState(1.25f, true);

    ExpectNear(sun->direction, {0, 1, 0});
    ExpectNear(sun->location, {0, -1, 0});
    // The node does not rotate, so its offset is simply added: (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
    ExpectNear(bulb->location, {1, 3, 3});
    ExpectNear(spot->location, {0, 0, 10});
    ExpectNear(spot->GetTargetLocation(), {0, 0, -10});
    ExpectNear(spot->direction, {0, 0, -1});  // normalised towards the target
    // The distance keeps the full length from z = 10 to z = -10 although the direction is scaled
    // to 1, so the two together still lead to the target.
    EXPECT_FLOAT_EQ(spot->GetTargetDistance(), 20.0f);
    // The geometric update of the root also reaches the light's controller, once and with the same
    // time, 1.25.
    EXPECT_EQ(controller->updates, 1);
    EXPECT_EQ(controller->last_time, 1.25f);

    // View axes 0 and 1 turn the aim onto the rebuilt left and up axes; a
    // flip reverses it.
    spot->view_axis = 1;
    // view_axis and view_flip are plain fields, so a change to them shows in the direction only
    // after UpdateDirection.
    spot->UpdateDirection();
    EXPECT_NEAR(spot->direction.Dot({0, 0, -1}), 0.0f, 1e-6);
    EXPECT_NEAR(spot->direction.Length(), 1.0f, 1e-6);
    const KyrVector3f up = spot->direction;
    spot->view_axis = 0;
    spot->UpdateDirection();
    // Axis 0 must be at right angles to the result of axis 1 and to the aim itself, so the three
    // axes form an orthogonal frame.
    EXPECT_NEAR(spot->direction.Dot(up), 0.0f, 1e-6);
    EXPECT_NEAR(spot->direction.Dot({0, 0, -1}), 0.0f, 1e-6);
    spot->view_axis = 2;
    spot->view_flip = true;
    spot->UpdateDirection();
    ExpectNear(spot->direction, {0, 0, 1});

    // A FREE spot light points along -z of its world transform.
    spot->SetTargetType(KyrLight::FREE);
    spot->SetWorldTransform(KyrMatrix4::Rotation(QuarterTurn(0, 1, 0)));
    // The quarter turn about y takes -z to -x. view_flip is still true from the step above, yet
    // the result is not reversed: the flip does not act on a FREE light.
    ExpectNear(spot->direction, {-1, 0, 0});
}

TEST(KyrLight, SoftwareLighting) {
    const KyrVector3f positions[3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    const KyrVector3f normals[3] = {{0, 0, 1}, {0, 0, -1}, {0, 0, 1}};
    // A zero flag makes the lights skip that vertex; its normal faces the sun, so only the flag
    // keeps it dark.
    const uint8_t flags[3] = {1, 1, 0};
    KyrColorRGB colors[3] = {};
    KyrLitVertices vertices;
    vertices.count = 3;
    vertices.positions = positions;
    vertices.normals = normals;
    vertices.flags = flags;
    vertices.colors = colors;

    // Parallel light shining down -z: the face towards it gets its diffuse
    // colour times the intensity, the face away from it and the unflagged
    // vertex nothing.
    KyrRef<KyrDirectionalLight> sun = new KyrDirectionalLight();
    // The length of 2 is deliberate: the expected red of 1.0 * 0.5 = 0.5 comes out only if the
    // direction is normalised before the cosine is taken. Blue is 0.25 * 0.5 = 0.125.
    sun->direction = {0, 0, -2};
    sun->diffuse = {1.0f, 0.5f, 0.25f};
    sun->intensity = 0.5f;
    sun->LightVertices(vertices);
    EXPECT_FLOAT_EQ(colors[0].r, 0.5f);
    EXPECT_FLOAT_EQ(colors[0].b, 0.125f);
    EXPECT_EQ(colors[1], (KyrColorRGB{}));
    EXPECT_EQ(colors[2], (KyrColorRGB{}));
    // The caller's rotation turns the light: a half turn about x makes it
    // shine up +z, onto the other face.
    vertices.to_vertex_space = KyrMatrix4::Rotation({0, 1, 0, 0});
    // LightVerticesAt takes to_vertex_space into account. Entry 1 was still zero after the first
    // call, so the 0.5 comes from this call alone.
    sun->LightVerticesAt(vertices);
    EXPECT_FLOAT_EQ(colors[1].r, 0.5f);

    // A point light above the vertex, the eye straight above too: the
    // reflected light goes straight to the eye (cosine 1); an eye 45 degrees
    // off gets half of it.
    KyrColorRGB specular[3] = {};
    vertices.colors = specular;
    // The half turn from the sun test has to be undone, or the bulb would be moved as well.
    vertices.to_vertex_space = KyrMatrix4::Identity();
    vertices.eye = {0, 0, 5};
    KyrRef<KyrPointLight> bulb = new KyrPointLight();
    bulb->location = {0, 0, 10};
    bulb->specular = {1, 1, 1};
    bulb->intensity = 2.0f;
    bulb->LightVertices(vertices);  // without positions: nothing
    EXPECT_EQ(specular[0], (KyrColorRGB{}));
    bulb->LightVerticesAt(vertices);
    // The specular colour 1 times the intensity 2 at cosine 1 gives 2. Attenuation is off by
    // default, so the distance of 10 takes nothing away.
    EXPECT_FLOAT_EQ(specular[0].g, 2.0f);
    EXPECT_EQ(specular[1], (KyrColorRGB{}));  // faces away: the reflection points away from the eye
    // Cleared so that the next result is read without the 2.0 left by the previous call.
    specular[0] = {};
    vertices.eye = {5, 0, 5};
    bulb->LightVerticesAt(vertices);
    // The reflection goes straight up and the eye is 45 degrees off, so the cosine is 0.7071;
    // squared that is 0.5, and times the intensity 2 it gives 1.
    EXPECT_NEAR(specular[0].g, 1.0f, 1e-5);

    KyrRef<KyrAmbientLight> ambient = new KyrAmbientLight();
    specular[0] = {};
    ambient->LightVerticesAt(vertices);
    // An ambient light with default values leaves the vertex colours at zero, even when positions
    // are in use.
    EXPECT_EQ(specular[0], (KyrColorRGB{}));
}

}  // namespace
}  // namespace vistrada
