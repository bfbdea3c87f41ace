// The OpenGL device's GUI draw interface: simple 2-D drawing in layout units
// for authoring views, with a built-in bitmap font.
#pragma once

#include <cstdint>

#include "player/device_driver.h"

namespace vistrada {

class OpenGLDeviceC;

class OpenGLGUIDrawInterfaceC : public GuiDrawInterface {
public:
    explicit OpenGLGUIDrawInterfaceC(OpenGLDeviceC* device = nullptr) : device_(device) {}

    PluginObject* create() override { return new OpenGLGUIDrawInterfaceC(); }
    SuperClassId get_super_class_id() override { return super_class::kGuiDraw; }
    ClassId get_class_id() override { return class_ids::kOpenGLGuiDraw; }
    const char* get_class_name() override { return "OpenGL GUIDI"; }

    void draw_layout(const float* rgb) override;
    void begin_draw() override;
    void end_draw() override;
    // Builds the 255 display lists of the built-in font on first use; the
    // handle only names the built-in font.
    void use_font(void* font) override;
    void draw_text(Vector2 position, const char* text) override;
    void set_color(const float* rgba) override;
    void set_point_size(float size) override;
    void draw_line(Vector2 from, Vector2 to) override;
    void draw_point(Vector2 position) override;
    void draw_grid(float width, float height, float spacing) override;
    void draw_selection_box(Vector2 corner, Vector2 other_corner) override;
    void draw_box(Vector2 corner, Vector2 other_corner) override;
    void draw_marker(Vector2 centre, float radius) override;

    uint32_t font_list_base() const { return font_lists_; }

private:
    Viewport* viewport() const;

    OpenGLDeviceC* device_;
    uint32_t font_lists_ = 0;
};

}  // namespace vistrada
