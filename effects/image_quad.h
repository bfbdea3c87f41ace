// The geometry of an image effect's quad: the 2-D transform of its
// parameters, the four transformed corners and their bounding box.
#pragma once

#include "player/geometry2d.h"

namespace vistrada {

// The degrees-to-radians factor image effects use.
inline constexpr float kImageDegreesToRadians = 0.017453292f;

// M = T(pivot) . R(rotation) . S(scale) . T(position) with row vectors (the
// left factor applies first): a point v goes to ((v + pivot) rotated
// counter-clockwise by the rotation) scaled per axis, plus the position.
Matrix2D image_transform(Vector2 position, Vector2 pivot, float rotation_degrees, Vector2 scale);

struct ImageQuad {
    // Corner 0 (-hw, -hh), 1 (hw, -hh), 2 (hw, hh), 3 (-hw, hh), transformed.
    Vector2 corners[4];
    Box2 bbox;  // min/max of the four corners
};

ImageQuad image_quad(const Matrix2D& transform, float half_width, float half_height);

}  // namespace vistrada
