// The OpenGL device's viewport interface: projections for effects, in
// layout units, clipped to the document rectangle.
#pragma once

#include "device/viewport_math.h"
#include "player/device_driver.h"

namespace vistrada {

// A thin shell around math_: queries and plain setters touch only that struct, and GL changes only
// in the projection setters and activate. After a new size or layout, a perspective or ortho
// projection must be set again, because activate loads the old bounds.
class OpenGLViewportC : public Viewport {
public:
    // The new viewport starts from the default math values and copies neither size, layout nor
    // projection.
    PluginObject* create() override { return new OpenGLViewportC(); }
    SuperClassId get_super_class_id() override { return super_class::kViewport; }
    ClassId get_class_id() override { return class_ids::kOpenGLViewport; }
    const char* get_class_name() override { return "OpenGL Viewport"; }

    void set_perspective(const Box2& box, float fov_degrees, float aspect, float near_plane,
                         float far_plane) override;
    void set_ortho(const Box2& box, float left, float right, float top, float bottom, float near_plane,
                   float far_plane) override;
    void set_ortho_pixel(const Box2& box, float near_plane, float far_plane) override;
    // While the pixel scales are 0, this returns the layout's minimum corner for finite points,
    // and layout_to_client returns (0, 0).
    Vector2 client_to_layout(Vector2 point) override { return math_.client_to_layout(point); }
    Vector2 layout_to_client(Vector2 point) override { return math_.layout_to_client(point); }
    Vector2 delta_client_to_layout(Vector2 delta) override { return math_.delta_client_to_layout(delta); }
    Vector2 delta_layout_to_client(Vector2 delta) override { return math_.delta_layout_to_client(delta); }
    Box2 get_layout() override { return math_.layout; }
    Box2 get_viewport() override { return math_.viewport; }
    int get_width() override { return math_.width; }
    int get_height() override { return math_.height; }
    float get_pixel_aspect_ratio() override { return math_.pixel_aspect_ratio; }
    // Only stored here; it takes effect at the next set_perspective.
    void set_pixel_aspect_ratio(float ratio) override { math_.pixel_aspect_ratio = ratio; }
    void set_dimension(int x, int y, int width, int height) override { math_.set_dimension(x, y, width, height); }
    void set_layout(const Box2& box) override { math_.set_layout(box); }
    // The pixel scales depend on the layout box alone, so nothing is recomputed; the new box
    // counts from the next scissor clipping on.
    void set_viewport(const Box2& box) override { math_.viewport = box; }
    // Loads the stored projection and scissor.
    void activate() override;

    const ViewportMath& math() const { return math_; }

private:
    void load_projection();
    void apply_scissor();

    ViewportMath math_;
};

}  // namespace vistrada
