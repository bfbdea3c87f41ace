/*
 * Converts between window pixels and layout units and derives projection bounds and a scissor
 * rectangle from boxes in layout units. Size and layout changes go through recompute, which
 * refreshes the four scale factors that the conversions, perspective and clip_scissor depend on.
 * Size and layout should therefore be set before a projection or scissor is computed. The results
 * stay in the struct for the GL side to load.
 */
#include "device/viewport_math.h"

#include <algorithm>
#include <cmath>

namespace vistrada {

namespace {

// Truncation towards zero of x + 0.5, saturating.
int round_half_up_truncated(double value) {
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(value)) return 0;
    // The clamp keeps the value within int's range. Examples: 2.5 gives 3, -0.7 gives 0 and -1.7
    // gives -1.
    return static_cast<int>(std::clamp(value + 0.5, -2e9, 2e9));
}

// The limits may come in either order, so a reversed viewport box still clamps correctly.
float clamp_into(float value, float a, float b) { return std::min(std::max(value, std::min(a, b)), std::max(a, b)); }

}  // namespace

void ViewportMath::set_dimension(int new_x, int new_y, int new_width, int new_height) {
    x = new_x;
    y = new_y;
    width = new_width;
    height = new_height;
    recompute();
}

void ViewportMath::set_layout(const Box2& box) {
    layout = box;
    recompute();
}

void ViewportMath::recompute() {
    const double lw = std::fabs(double(layout.max.x) - layout.min.x);
    const double lh = std::fabs(double(layout.max.y) - layout.min.y);
    if (width > 1 && height > 1 && lw != 0.0 && lh != 0.0) {
        // A layout 640 units wide in a window of 1280 pixels gives 0.5 units per pixel and 2
        // pixels per unit.
        units_per_pixel_x = lw / width;
        units_per_pixel_y = lh / height;
        pixels_per_unit_x = width / lw;
        pixels_per_unit_y = height / lh;
    } else {
        units_per_pixel_x = units_per_pixel_y = pixels_per_unit_x = pixels_per_unit_y = 0.0;
    }
}

Vector2 ViewportMath::client_to_layout(Vector2 p) const {
    return {float(units_per_pixel_x * p.x + layout.min.x), float(units_per_pixel_y * p.y + layout.min.y)};
}

Vector2 ViewportMath::layout_to_client(Vector2 p) const {
    return {float((double(p.x) - layout.min.x) * pixels_per_unit_x),
            float((double(p.y) - layout.min.y) * pixels_per_unit_y)};
}

Vector2 ViewportMath::delta_client_to_layout(Vector2 d) const {
    return {float(units_per_pixel_x * d.x), float(units_per_pixel_y * d.y)};
}

Vector2 ViewportMath::delta_layout_to_client(Vector2 d) const {
    return {float(pixels_per_unit_x * d.x), float(pixels_per_unit_y * d.y)};
}

void ViewportMath::perspective(const Box2& box, float fov_degrees, float aspect, float near_plane, float far_plane) {
    const Vector2 centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f};
    const Vector2 c = layout_to_client(centre);
    const Vector2 s = delta_layout_to_client({box.max.x - box.min.x, box.max.y - box.min.y});
    const double w = width;
    const double h = height;
    // A viewport without pixels or an empty box has no frustum: keep the
    // previous bounds rather than divide by zero.
    if (w > 1.0 && h > 1.0 && s.x != 0.0f) {
        // Half the near plane's width for the whole window: the box's own half width, tan(fov / 2)
        // * near, scaled by window over box. With w = 641, a box of 320 pixels, 90 degrees and
        // near 1, m is 640 / 320 * 1 = 2.
        const double m = (w - 1.0) / s.x * std::tan(fov_degrees * 0.5 * 0.01745329252) * near_plane;
        const double a = (h / w) * pixel_aspect_ratio * aspect;
        // Shifts the frustum so that the axis meets the box's centre. Continuing the example, a
        // centre at pixel 160 gives ox = (1 - 0.5) * 2 = 1 and bounds -1 to 3, whose zero lies a
        // quarter of the way across, at pixel 160.
        const double ox = (1.0 - 2.0 * c.x / (w - 1.0)) * m;
        const double oy = (1.0 - 2.0 * c.y / (h - 1.0)) * m * a;
        bounds[0] = -m + ox;
        bounds[1] = m + ox;
        bounds[2] = -m * a + oy;
        bounds[3] = m * a + oy;
    }
    // The depth range and the kind are updated even when the side bounds were kept.
    bounds[4] = near_plane;
    bounds[5] = far_plane;
    projection_kind = kProjectionPerspective;
}

void ViewportMath::ortho(const Box2& box, float left, float right, float top, float bottom, float near_plane,
                         float far_plane) {
    const double box_width = std::fabs(double(box.max.x) - box.min.x);
    const double box_height = std::fabs(double(box.max.y) - box.min.y);
    // A box without width gets scale 0, which makes the bounds plain left and right.
    const double sx = box_width != 0.0 ? (double(right) - left) / box_width : 0.0;
    const double sy = box_height != 0.0 ? (double(top) - bottom) / box_height : 0.0;
    // Extends the box's mapping to the layout's edges. For a layout of 0 to 800 and a box of 200
    // to 600 mapped to 0 to 1, sx is 1/400 and the bounds become -0.5 and 1.5.
    bounds[0] = (double(layout.min.x) - box.min.x) * sx + left;
    bounds[1] = (double(layout.max.x) - box.max.x) * sx + right;
    bounds[2] = (double(layout.min.y) - box.min.y) * sy + bottom;
    bounds[3] = (double(layout.max.y) - box.max.y) * sy + top;
    bounds[4] = near_plane;
    bounds[5] = far_plane;
    projection_kind = kProjectionOrtho;
}

// The side bounds are left alone, since this kind takes its sides from width and height when
// loaded.
void ViewportMath::ortho_pixel(float near_plane, float far_plane) {
    bounds[4] = near_plane;
    bounds[5] = far_plane;
    projection_kind = kProjectionPixel;
}

void ViewportMath::clip_scissor(const Box2& box) {
    // Both corners are clamped separately, so a box entirely beside the viewport collapses onto
    // one edge and gets a scissor of no area.
    const Vector2 low{clamp_into(box.min.x, viewport.min.x, viewport.max.x),
                      clamp_into(box.min.y, viewport.min.y, viewport.max.y)};
    const Vector2 high{clamp_into(box.max.x, viewport.min.x, viewport.max.x),
                       clamp_into(box.max.y, viewport.min.y, viewport.max.y)};
    const Vector2 p = layout_to_client(low);
    const Vector2 size = delta_layout_to_client({high.x - low.x, high.y - low.y});
    // layout_to_client counts from the viewport's own corner; GL's scissor counts from the
    // window's, hence the added x and y.
    scissor[0] = round_half_up_truncated(p.x) + x;
    scissor[1] = round_half_up_truncated(p.y) + y;
    // A box reversed against the viewport has no area rather than a
    // negative one.
    scissor[2] = std::max(0, round_half_up_truncated(size.x));
    scissor[3] = std::max(0, round_half_up_truncated(size.y));
}

Box2 fit_layout(const Box2& viewport, int width, int height) {
    const double vw = std::fabs(double(viewport.max.x) - viewport.min.x);
    const double vh = std::fabs(double(viewport.max.y) - viewport.min.y);
    if (vw == 0.0 || vh == 0.0 || width <= 0 || height <= 0) return viewport;
    double nw, nh;
    // The window is wider in proportion than the document: keep the full height and widen the
    // layout. A 640 x 480 document in a 1000 x 500 window gets nh = 480 and nw = 1000 * 480 / 500
    // = 960.
    if (width / vw >= height / vh) {
        nh = vh;
        nw = width * vh / height;
    } else {
        nw = vw;
        nh = height * vw / width;
    }
    const double dx = nw * 0.5 - vw * 0.5;
    const double dy = nh * 0.5 - vh * 0.5;
    // Half the surplus goes on each side: in the example dx = 480 - 320 = 160, so x runs from -160
    // to 800 and the document's 0 to 640 sits in the middle.
    return {{float(-dx), float(-dy)}, {float(nw - dx), float(nh - dy)}};
}

}  // namespace vistrada
