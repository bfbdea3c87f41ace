/*
 * Builds the 2-D transform of an image effect and applies it to a centred rectangle, giving four
 * corners and their bounding box. The caller passes the matrix from the first function to the
 * second.
 */
#include "effects/image_quad.h"

#include <algorithm>

namespace vistrada {

Matrix2D image_transform(Vector2 position, Vector2 pivot, float rotation_degrees, Vector2 scale) {
    return Matrix2D::translation(pivot.x, pivot.y) * Matrix2D::rotation(rotation_degrees * kImageDegreesToRadians) *
           Matrix2D::scaling(scale.x, scale.y) * Matrix2D::translation(position.x, position.y);
}

ImageQuad image_quad(const Matrix2D& transform, float half_width, float half_height) {
    const Vector2 local[4] = {
        {-half_width, -half_height}, {half_width, -half_height}, {half_width, half_height}, {-half_width, half_height}};
    ImageQuad quad;
    for (int k = 0; k < 4; ++k) quad.corners[k] = transform.apply(local[k]);
    // The box starts as corner 0 alone, so min never exceeds max, even when a negative scale or a
    // rotation reorders the corners.
    quad.bbox = {quad.corners[0], quad.corners[0]};
    for (const Vector2& c : quad.corners) {
        quad.bbox.min = {std::min(quad.bbox.min.x, c.x), std::min(quad.bbox.min.y, c.y)};
        quad.bbox.max = {std::max(quad.bbox.max.x, c.x), std::max(quad.bbox.max.y, c.y)};
    }
    return quad;
}

}  // namespace vistrada
