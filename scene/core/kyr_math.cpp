/*
 * Turns quaternions into rotation matrices, composes transform layers into 4 x 4 matrices, and
 * merges and ray-tests spheres. LinearPartInto reduces a layer's rotation and scale to one 3 x 3
 * block; LinearPart returns that block, while the two ComposeLayer forms add the translation, one
 * under a parent and one alone. The functions keep no state, so their results depend only on their
 * arguments.
 */
#include "scene/core/kyr_math.h"

namespace vistrada {

// ---- Quaternions -----------------------------------------------------------

KyrQuaternion KyrQuaternion::Inverse() const {
    // The test is negated so that a NaN norm also yields the zero quaternion. For w = 2 alone the
    // norm is 4 and the result is w = 0.5.
    const float norm = w * w + x * x + y * y + z * z;
    if (!(norm > 0.0f)) return {};
    const float inverse = 1.0f / norm;
    return {w * inverse, -x * inverse, -y * inverse, -z * inverse};
}

// ---- 3 x 3 matrices --------------------------------------------------------

KyrMatrix3 KyrMatrix3::Rotation(const KyrQuaternion& q) {
    // Each product carries its factor of 2, so the zero quaternion leaves 1 on the diagonal and 0
    // elsewhere. A quarter turn about z (w = z = 0.7071) gives twz = tzz = 1: row 0 becomes (0,
    // -1, 0) and row 1 (1, 0, 0), which sends x to y.
    const float tx = 2.0f * q.x, ty = 2.0f * q.y, tz = 2.0f * q.z;
    const float twx = tx * q.w, twy = ty * q.w, twz = tz * q.w;
    const float txx = tx * q.x, txy = ty * q.x, txz = tz * q.x;
    const float tyy = ty * q.y, tyz = tz * q.y, tzz = tz * q.z;
    KyrMatrix3 r;
    r.m[0][0] = 1.0f - (tyy + tzz);
    r.m[0][1] = txy - twz;
    r.m[0][2] = txz + twy;
    r.m[1][0] = txy + twz;
    r.m[1][1] = 1.0f - (txx + tzz);
    r.m[1][2] = tyz - twx;
    r.m[2][0] = txz - twy;
    r.m[2][1] = tyz + twx;
    r.m[2][2] = 1.0f - (txx + tyy);
    return r;
}

KyrMatrix3 KyrMatrix3::operator*(const KyrMatrix3& o) const {
    KyrMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

KyrMatrix3 KyrMatrix3::Transpose() const {
    KyrMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
    return r;
}

// ---- 4 x 4 matrices and the transform layers -------------------------------

KyrMatrix4 KyrMatrix4::Translation(const KyrVector3f& v) {
    KyrMatrix4 r;
    r.m[0][3] = v.x;
    r.m[1][3] = v.y;
    r.m[2][3] = v.z;
    return r;
}

KyrMatrix4 KyrMatrix4::Rotation(const KyrQuaternion& q) {
    const KyrMatrix3 rotation = KyrMatrix3::Rotation(q);
    KyrMatrix4 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = rotation.m[i][j];
    return r;
}

KyrMatrix4 KyrMatrix4::Scale(const KyrVector3f& v) {
    KyrMatrix4 r;
    r.m[0][0] = v.x;
    r.m[1][1] = v.y;
    r.m[2][2] = v.z;
    return r;
}

KyrMatrix4 KyrMatrix4::ScaleAxis(const KyrVector3f& scale, const KyrQuaternion& axes) {
    // Read from the right: turn into the scale axes, scale along them, turn back. With zero axes
    // both rotations are identities and only S(scale) remains.
    return Rotation(axes.Inverse()) * Scale(scale) * Rotation(axes);
}

KyrMatrix4 KyrMatrix4::FromTriple(const KyrMatrix3& rotate, const KyrVector3f& translate, float scale) {
    KyrMatrix4 r;
    // The scale touches the rotation block only; the translation is stored unscaled.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = rotate.m[i][j] * scale;
    r.m[0][3] = translate.x;
    r.m[1][3] = translate.y;
    r.m[2][3] = translate.z;
    return r;
}

KyrMatrix4 KyrMatrix4::operator*(const KyrMatrix4& o) const {
    KyrMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
    return r;
}

KyrMatrix3 KyrMatrix4::Upper3() const {
    KyrMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j];
    return r;
}

namespace {

// R(q) into l, written out so that it stays in registers.
inline void RotationInto(const KyrQuaternion& q, float l[3][3]) {
    // The same expansion as KyrMatrix3::Rotation. LinearPartInto uses one or the other depending
    // on the scale rotation, so a change must be made in both.
    const float tx = 2.0f * q.x, ty = 2.0f * q.y, tz = 2.0f * q.z;
    const float twx = tx * q.w, twy = ty * q.w, twz = tz * q.w;
    const float txx = tx * q.x, txy = ty * q.x, txz = tz * q.x;
    const float tyy = ty * q.y, tyz = tz * q.y, tzz = tz * q.z;
    l[0][0] = 1.0f - (tyy + tzz);
    l[0][1] = txy - twz;
    l[0][2] = txz + twy;
    l[1][0] = txy + twz;
    l[1][1] = 1.0f - (txx + tzz);
    l[1][2] = tyz - twx;
    l[2][0] = txz - twy;
    l[2][1] = tyz + twx;
    l[2][2] = 1.0f - (txx + tyy);
}

// R(rotate) · ScaleAxis(scale, scale rotation).
inline void LinearPartInto(const KyrTransformLayer& layer, float l[3][3]) {
    if (layer.scale_rotation.IsZero()) {
        // ScaleAxis with the zero quaternion is S(scale): scale the columns.
        RotationInto(layer.rotate, l);
        for (int i = 0; i < 3; ++i) {
            l[i][0] *= layer.scale.x;
            l[i][1] *= layer.scale.y;
            l[i][2] *= layer.scale.z;
        }
        return;
    }
    // Scaling the columns forms R(q⁻¹) · S(scale) without a matrix product; R(q) then goes on its
    // right and R(rotate) on its left.
    KyrMatrix3 scaled = KyrMatrix3::Rotation(layer.scale_rotation.Inverse());
    for (int i = 0; i < 3; ++i) {
        scaled.m[i][0] *= layer.scale.x;
        scaled.m[i][1] *= layer.scale.y;
        scaled.m[i][2] *= layer.scale.z;
    }
    const KyrMatrix3 r = KyrMatrix3::Rotation(layer.rotate) * (scaled * KyrMatrix3::Rotation(layer.scale_rotation));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) l[i][j] = r.m[i][j];
}

}  // namespace

KyrMatrix3 KyrTransformLayer::LinearPart() const {
    KyrMatrix3 r;
    LinearPartInto(*this, r.m);
    return r;
}

KyrMatrix4 KyrTransformLayer::Matrix() const {
    KyrMatrix4 r;
    ComposeLayer(*this, r);
    return r;
}

KyrMatrix4 ComposeAffine(const KyrMatrix4& parent, const KyrMatrix4& local) {
    KyrMatrix4 r;
    // All four parent rows are multiplied, so the parent may have any bottom row. Only the local
    // one is taken as (0, 0, 0, 1), hence p[3] enters the last column alone.
    for (int i = 0; i < 4; ++i) {
        const float* p = parent.m[i];
        for (int j = 0; j < 3; ++j) r.m[i][j] = p[0] * local.m[0][j] + p[1] * local.m[1][j] + p[2] * local.m[2][j];
        r.m[i][3] = p[0] * local.m[0][3] + p[1] * local.m[1][3] + p[2] * local.m[2][3] + p[3];
    }
    return r;
}

void ComposeLayer(const KyrMatrix4& parent, const KyrTransformLayer& layer, KyrMatrix4& out) {
    float l[3][3];
    LinearPartInto(layer, l);
    const float t0 = layer.translate.x, t1 = layer.translate.y, t2 = layer.translate.z;
    // The bottom row of a matrix made of layers is (0, 0, 0, 1); any other
    // parent takes the general row.
    const bool affine = parent.m[3][0] == 0.0f && parent.m[3][1] == 0.0f && parent.m[3][2] == 0.0f;
    const int rows = affine ? 3 : 4;
    for (int i = 0; i < rows; ++i) {
        // The parent's row is copied before the same row of out is written, so out may be the
        // parent itself.
        const float p0 = parent.m[i][0], p1 = parent.m[i][1], p2 = parent.m[i][2], p3 = parent.m[i][3];
        out.m[i][0] = p0 * l[0][0] + p1 * l[1][0] + p2 * l[2][0];
        out.m[i][1] = p0 * l[0][1] + p1 * l[1][1] + p2 * l[2][1];
        out.m[i][2] = p0 * l[0][2] + p1 * l[1][2] + p2 * l[2][2];
        out.m[i][3] = p0 * t0 + p1 * t1 + p2 * t2 + p3;
    }
    if (affine) {
        // After three zeros the product's bottom row is just the parent's corner value, carried
        // over rather than assumed to be 1.
        out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
        out.m[3][3] = parent.m[3][3];
    }
}

void ComposeLayer(const KyrTransformLayer& layer, KyrMatrix4& out) {
    float l[3][3];
    LinearPartInto(layer, l);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = l[i][j];
    out.m[0][3] = layer.translate.x;
    out.m[1][3] = layer.translate.y;
    out.m[2][3] = layer.translate.z;
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
}

// ---- Spheres ---------------------------------------------------------------

KyrSphere MergeSpheres(const KyrSphere& a, const KyrSphere& b) {
    const KyrVector3f d = b.center - a.center;
    const float squared_length = d.SquaredLength();
    const float delta = a.radius - b.radius;
    const float squared_delta = delta * delta;
    // One sphere holds the other when the radii differ by at least the distance between the
    // centres; the sign of delta tells which is larger. Equal spheres return a.
    if (delta >= 0.0f && squared_delta >= squared_length) return a;
    if (delta < 0.0f && squared_delta >= squared_length) return b;
    const float length = std::sqrt(squared_length);
    KyrSphere result = a;
    // The new centre lies on the line from a to b. Radii 2 and 1 with centres 5 apart give delta =
    // 1, so it sits 4 / 10 of the way, 2 units from a, and the radius is (5 + 2 + 1) / 2 = 4.
    // Nearly coincident centres keep a's, which avoids dividing by almost 0.
    if (length > 1e-6f) result.center = a.center + d * ((length - delta) / (2.0f * length));
    result.radius = (length + a.radius + b.radius) * 0.5f;
    return result;
}

bool RayMeetsSphere(const KyrSphere& sphere, const KyrVector3f& origin, const KyrVector3f& direction) {
    const KyrVector3f w = origin - sphere.center;
    const float k = w.Dot(w) - sphere.radius * sphere.radius;
    // An origin inside the sphere or on its surface is a hit whatever the direction.
    if (k <= 0.0f) return true;
    const float wu = w.Dot(direction);
    // The direction must have unit length for k and wu² to compare. For radius 1 at the origin, a
    // ray from (-3, 0.5, 0) along +x has k = 8.25 and wu² = 9, a hit; from (-3, 2, 0), k = 12 and
    // it misses. wu < 0 rules out spheres behind the origin.
    return wu < 0.0f && k <= wu * wu;
}

}  // namespace vistrada
