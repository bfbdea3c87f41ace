// Scene math: quaternion rotations without normalising, the transform layers
// against the plain product of their factors, sphere merging and ray tests.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/core/kyr_math.h"

namespace vistrada {
namespace {

void ExpectNear(const KyrVector3f& actual, const KyrVector3f& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const KyrMatrix4& actual, const KyrMatrix4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << i << "," << j;
}

// A quarter turn about an axis: (cos 45°, sin 45° · axis).
KyrQuaternion QuarterTurn(float x, float y, float z) {
    const float s = std::sqrt(0.5f);
    return {s, s * x, s * y, s * z};
}

TEST(KyrMath, RotationFollowsTheRightHandAndTheZeroQuaternionIsTheIdentity) {
    EXPECT_EQ(KyrMatrix3::Rotation({}), KyrMatrix3::Identity());
    ExpectNear(KyrMatrix3::Rotation(QuarterTurn(0, 0, 1)) * KyrVector3f{1, 0, 0}, {0, 1, 0});
    ExpectNear(KyrMatrix3::Rotation(QuarterTurn(1, 0, 0)) * KyrVector3f{0, 1, 0}, {0, 0, 1});
    ExpectNear(KyrMatrix3::Rotation(QuarterTurn(0, 1, 0)) * KyrVector3f{0, 0, 1}, {1, 0, 0});
    // Not normalised: a doubled quaternion is no rotation any more.
    const KyrMatrix3 doubled = KyrMatrix3::Rotation({2, 0, 0, 0});
    EXPECT_EQ(doubled, KyrMatrix3::Identity());
    const KyrMatrix3 scaled = KyrMatrix3::Rotation({0, 2, 0, 0});
    EXPECT_FLOAT_EQ(scaled.m[1][1], 1.0f - 2.0f * 4.0f);
}

TEST(KyrMath, InverseDividesByTheNormAndKeepsTheZeroQuaternion) {
    const KyrQuaternion q{1, 2, 3, 4};
    const KyrQuaternion inverse = q.Inverse();
    EXPECT_FLOAT_EQ(inverse.w, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(inverse.x, -2.0f / 30.0f);
    EXPECT_FLOAT_EQ(inverse.z, -4.0f / 30.0f);
    EXPECT_TRUE(KyrQuaternion{}.Inverse().IsZero());
}

TEST(KyrMath, ScaleAxisScalesAlongRotatedAxes) {
    // Scale 2 along x, with the axes turned a quarter about z: R(q⁻¹)·S·R(q)
    // turns x to y, scales x (nothing there), and turns back: (0,1,0) keeps
    // its length while (1,0,0) is turned to y, scaled by 1, turned back.
    const KyrMatrix4 m = KyrMatrix4::ScaleAxis({2, 1, 1}, QuarterTurn(0, 0, 1));
    ExpectNear(m.TransformPoint({1, 0, 0}), {1, 0, 0});
    ExpectNear(m.TransformPoint({0, 1, 0}), {0, 2, 0});
    // With the zero quaternion it is the plain scale.
    ExpectNear(KyrMatrix4::ScaleAxis({2, 1, 1}, {}).TransformPoint({1, 1, 1}), {2, 1, 1});
}

TEST(KyrMath, TransformLayersEqualTheProductOfTheirFactors) {
    const KyrTransformLayer layers[] = {
        {},
        {QuarterTurn(0, 0, 1), {1, 2, 3}, {1, 1, 1}, {}},
        {QuarterTurn(1, 0, 0), {-4, 0, 2}, {2, 3, 0.5f}, {}},
        {QuarterTurn(0, 1, 0), {0, 5, 0}, {2, 1, 1}, QuarterTurn(0, 0, 1)},
        {{0.2f, 0.4f, 0.1f, 0.9f}, {1, 1, 1}, {3, 2, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    const KyrMatrix4 parent = KyrMatrix4::Translation({7, 8, 9}) * KyrMatrix4::Rotation(QuarterTurn(0, 1, 0)) *
                              KyrMatrix4::Scale({2, 2, 2});
    for (const KyrTransformLayer& layer : layers) {
        const KyrMatrix4 expected = KyrMatrix4::Translation(layer.translate) * KyrMatrix4::Rotation(layer.rotate) *
                                    KyrMatrix4::ScaleAxis(layer.scale, layer.scale_rotation);
        ExpectNear(layer.Matrix(), expected);
        KyrMatrix4 composed;
        ComposeLayer(parent, layer, composed);
        ExpectNear(composed, parent * expected, 1e-4f);
        ExpectNear(ComposeAffine(parent, expected), parent * expected, 1e-4f);
    }
    EXPECT_TRUE(layers[0].IsIdentity());
    EXPECT_FALSE(layers[1].IsIdentity());
}

TEST(KyrMath, SphereMergeCases) {
    struct Case {
        const char* what;
        KyrSphere a, b, expected;
    };
    const Case cases[] = {
        {"a contains b", {{0, 0, 0}, 5}, {{1, 0, 0}, 1}, {{0, 0, 0}, 5}},
        {"b contains a", {{1, 0, 0}, 1}, {{0, 0, 0}, 5}, {{0, 0, 0}, 5}},
        {"equal spheres", {{2, 2, 2}, 1}, {{2, 2, 2}, 1}, {{2, 2, 2}, 1}},
        {"disjoint", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
        {"overlapping, different radii", {{0, 0, 0}, 2}, {{3, 0, 0}, 1}, {{1, 0, 0}, 3}},
    };
    for (const Case& c : cases) {
        const KyrSphere merged = MergeSpheres(c.a, c.b);
        ExpectNear(merged.center, c.expected.center);
        EXPECT_NEAR(merged.radius, c.expected.radius, 1e-5f) << c.what;
    }
}

TEST(KyrMath, RayMeetsSphereFromInsideInFrontButNotBehind) {
    const KyrSphere sphere{{0, 0, 0}, 1};
    EXPECT_TRUE(RayMeetsSphere(sphere, {0, 0, 0.5f}, {0, 0, 1}));   // origin inside
    EXPECT_TRUE(RayMeetsSphere(sphere, {0, 0, 5}, {0, 0, -1}));     // towards it
    EXPECT_FALSE(RayMeetsSphere(sphere, {0, 0, 5}, {0, 0, 1}));     // away from it
    EXPECT_FALSE(RayMeetsSphere(sphere, {0, 3, 5}, {0, 0, -1}));    // passes beside it
    EXPECT_TRUE(RayMeetsSphere(sphere, {0, 1, 5}, {0, 0, -1}));     // grazes it
}

}  // namespace
}  // namespace vistrada
