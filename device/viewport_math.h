// The viewport's arithmetic, free of GL: layout/pixel conversions, the
// projection bounds of the three projection kinds and the scissor rectangle.
#pragma once

#include "player/geometry2d.h"

namespace vistrada {

enum ProjectionKind : int { kProjectionOrtho = 0, kProjectionPerspective = 1, kProjectionPixel = 2 };

struct ViewportMath {
    Box2 layout;
    Box2 viewport;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    double units_per_pixel_x = 0.0;
    double units_per_pixel_y = 0.0;
    double pixels_per_unit_x = 0.0;
    double pixels_per_unit_y = 0.0;
    float pixel_aspect_ratio = 1.0f;
    int projection_kind = kProjectionOrtho;
    int scissor[4] = {0, 0, 1, 1};  // x, y, width, height in window pixels
    // left, right, bottom, top, near, far
    double bounds[6] = {-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};

    void set_dimension(int new_x, int new_y, int new_width, int new_height);
    void set_layout(const Box2& box);
    // Units per pixel and pixels per unit; all 0 for a viewport of width or
    // height 0 or 1, or an empty layout box.
    void recompute();

    Vector2 client_to_layout(Vector2 p) const;
    Vector2 layout_to_client(Vector2 p) const;
    Vector2 delta_client_to_layout(Vector2 d) const;
    Vector2 delta_layout_to_client(Vector2 d) const;

    // The frustum whose horizontal angle spans the box's width and whose axis
    // passes through the box's centre, extended to the whole window.
    void perspective(const Box2& box, float fov_degrees, float aspect, float near_plane, float far_plane);
    // Maps the box to (left, right, bottom, top) and extends that map to the
    // whole layout box.
    void ortho(const Box2& box, float left, float right, float top, float bottom, float near_plane, float far_plane);
    void ortho_pixel(float near_plane, float far_plane);
    // The box clamped into the viewport box, in window pixels.
    void clip_scissor(const Box2& box);
};

// The layout box that keeps the document rectangle (the viewport box, from
// the origin) fully visible and centred in a window of that size.
Box2 fit_layout(const Box2& viewport, int width, int height);

}  // namespace vistrada
