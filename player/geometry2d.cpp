/*
 * Builds and combines 2-D affine matrices for row vectors. Each factory starts from the identity
 * that the default members give and changes only the entries it needs.
 */
#include "player/geometry2d.h"

#include <cmath>

namespace vistrada {

Matrix2D Matrix2D::translation(float tx, float ty) {
    Matrix2D r;
    r.m[2][0] = tx;
    r.m[2][1] = ty;
    return r;
}

Matrix2D Matrix2D::rotation(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix2D r;
    // Row vectors: x' = x c - y s, y' = x s + y c.
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix2D Matrix2D::scaling(float sx, float sy) {
    Matrix2D r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    return r;
}

Vector2 Matrix2D::apply(Vector2 v) const {
    return {v.x * m[0][0] + v.y * m[1][0] + m[2][0], v.x * m[0][1] + v.y * m[1][1] + m[2][1]};
}

// The last row also adds b's translation, because a's implicit third column holds a 1 there.
// Scaling by 2 times translation by (3, 0) takes (1, 1) to (5, 2); the reverse order gives (8, 2).
Matrix2D operator*(const Matrix2D& a, const Matrix2D& b) {
    Matrix2D r;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            r.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col];
    for (int col = 0; col < 2; ++col)
        r.m[2][col] = a.m[2][0] * b.m[0][col] + a.m[2][1] * b.m[1][col] + b.m[2][col];
    return r;
}

}  // namespace vistrada
