// Scene math: 3-float vectors, quaternions stored w, x, y, z, 3 x 3 and 4 x 4
// float matrices stored row by row that multiply column vectors (M · p, so a
// translation sits in the fourth column), and bounding spheres.
//
// Rotation matrices are built from quaternions without normalising them: the
// zero quaternion yields the identity, and it is the default of every
// rotation field of the scene graph.
//
// Sections: vectors and colours | quaternions | 3 x 3 matrices | 4 x 4
// matrices and the transform layers | planes and spheres
#pragma once

#include <cmath>
#include <cstdint>

namespace vistrada {

// ---- Vectors and colours ---------------------------------------------------

struct KyrVector2f {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const KyrVector2f&) const = default;
};

struct KyrVector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator==(const KyrVector3f&) const = default;
    KyrVector3f operator+(const KyrVector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    KyrVector3f operator-(const KyrVector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    KyrVector3f operator-() const { return {-x, -y, -z}; }
    KyrVector3f operator*(float s) const { return {x * s, y * s, z * s}; }
    KyrVector3f& operator+=(const KyrVector3f& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    float Dot(const KyrVector3f& o) const { return x * o.x + y * o.y + z * o.z; }
    KyrVector3f Cross(const KyrVector3f& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float SquaredLength() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(SquaredLength()); }
};

inline KyrVector3f operator*(float s, const KyrVector3f& v) { return v * s; }

struct KyrColorRGB {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    bool operator==(const KyrColorRGB&) const = default;
};

// ---- Quaternions -----------------------------------------------------------

struct KyrQuaternion {
    float w = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator==(const KyrQuaternion&) const = default;
    bool IsZero() const { return w == 0.0f && x == 0.0f && y == 0.0f && z == 0.0f; }
    // (w, -x, -y, -z) / (w² + x² + y² + z²); the zero quaternion when that
    // sum is not positive.
    KyrQuaternion Inverse() const;
};

// ---- 3 x 3 matrices --------------------------------------------------------

struct KyrMatrix3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static KyrMatrix3 Identity() { return {}; }
    // The matrix whose rows (columns) are the three vectors.
    static KyrMatrix3 FromRows(const KyrVector3f& r0, const KyrVector3f& r1, const KyrVector3f& r2) {
        KyrMatrix3 m;
        const KyrVector3f* rows[3] = {&r0, &r1, &r2};
        for (int r = 0; r < 3; ++r) {
            m.m[r][0] = rows[r]->x;
            m.m[r][1] = rows[r]->y;
            m.m[r][2] = rows[r]->z;
        }
        return m;
    }
    static KyrMatrix3 FromColumns(const KyrVector3f& c0, const KyrVector3f& c1, const KyrVector3f& c2) {
        return FromRows(c0, c1, c2).Transpose();
    }
    // R(q), not normalised (see the file comment).
    static KyrMatrix3 Rotation(const KyrQuaternion& q);

    KyrMatrix3 operator*(const KyrMatrix3& o) const;
    KyrVector3f operator*(const KyrVector3f& v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    KyrMatrix3 Transpose() const;
    KyrVector3f Column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
    bool operator==(const KyrMatrix3&) const = default;
};

// ---- 4 x 4 matrices and the transform layers -------------------------------

struct KyrMatrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static KyrMatrix4 Identity() { return {}; }
    // T(v), R(q), S(v) and ScaleAxis(s, q) = R(q⁻¹) · S(s) · R(q).
    static KyrMatrix4 Translation(const KyrVector3f& v);
    static KyrMatrix4 Rotation(const KyrQuaternion& q);
    static KyrMatrix4 Scale(const KyrVector3f& v);
    static KyrMatrix4 ScaleAxis(const KyrVector3f& scale, const KyrQuaternion& axes);
    // The classic triple: translation, then rotation times a uniform scale.
    static KyrMatrix4 FromTriple(const KyrMatrix3& rotate, const KyrVector3f& translate, float scale);

    KyrMatrix4 operator*(const KyrMatrix4& o) const;
    bool operator==(const KyrMatrix4&) const = default;

    KyrVector3f TransformPoint(const KyrVector3f& p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    KyrVector3f Translation() const { return {m[0][3], m[1][3], m[2][3]}; }
    KyrVector3f Column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
    KyrMatrix3 Upper3() const;
};

// One transform layer of a spatial: T(translate) · R(rotate) ·
// ScaleAxis(scale, scale rotation), composed without general 4 x 4 products.
struct KyrTransformLayer {
    KyrQuaternion rotate;
    KyrVector3f translate;
    KyrVector3f scale{1.0f, 1.0f, 1.0f};
    KyrQuaternion scale_rotation;

    // Zero rotations and unit scale: the layer only translates.
    bool IsTranslationOnly() const {
        return rotate.IsZero() && scale_rotation.IsZero() && scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f;
    }
    bool IsIdentity() const {
        return IsTranslationOnly() && translate.x == 0.0f && translate.y == 0.0f && translate.z == 0.0f;
    }
    KyrMatrix4 Matrix() const;
    // R(rotate) · ScaleAxis(scale, scale rotation): the layer without its
    // translation.
    KyrMatrix3 LinearPart() const;
};

// parent · local, for a local matrix whose bottom row is (0, 0, 0, 1) as
// every matrix made of transform layers is.
KyrMatrix4 ComposeAffine(const KyrMatrix4& parent, const KyrMatrix4& local);
// parent · T(layer.translate) · R(...) · ScaleAxis(...) in one step.
void ComposeLayer(const KyrMatrix4& parent, const KyrTransformLayer& layer, KyrMatrix4& out);
void ComposeLayer(const KyrTransformLayer& layer, KyrMatrix4& out);

// ---- Planes and spheres ----------------------------------------------------

// The points p with normal · p = constant; a point is on the inner side when
// normal · p − constant is positive.
struct KyrPlane {
    KyrVector3f normal;
    float constant = 0.0f;

    bool operator==(const KyrPlane&) const = default;
    float Distance(const KyrVector3f& p) const { return normal.Dot(p) - constant; }
};


struct KyrSphere {
    KyrVector3f center;
    float radius = 0.0f;

    bool operator==(const KyrSphere&) const = default;
};

// Merges sphere `a` (a child's bound) into `b` (the bound being accumulated)
// and returns the result.
KyrSphere MergeSpheres(const KyrSphere& a, const KyrSphere& b);
// Whether the ray from `origin` along `direction` meets the sphere.
bool RayMeetsSphere(const KyrSphere& sphere, const KyrVector3f& origin, const KyrVector3f& direction);

}  // namespace vistrada
