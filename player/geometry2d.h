// The framework's shared 2-D types: vector, box and affine matrix, in layout
// units (the composition's coordinate system, y up).
#pragma once

namespace vistrada {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

struct Box2 {
    Vector2 min;
    Vector2 max;
    friend constexpr bool operator==(const Box2&, const Box2&) = default;
};

// Affine map in row-vector convention: (x, y, 1) * M. Rows 0 and 1 hold the
// linear part, row 2 the translation; the third column is implicitly
// (0, 0, 1). In a product A * B the left factor is applied first.
struct Matrix2D {
    float m[3][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}};

    static Matrix2D identity() { return {}; }
    static Matrix2D translation(float tx, float ty);
    static Matrix2D rotation(float radians);  // counter-clockwise
    static Matrix2D scaling(float sx, float sy);

    Vector2 apply(Vector2 v) const;
    friend Matrix2D operator*(const Matrix2D& a, const Matrix2D& b);
};

}  // namespace vistrada
