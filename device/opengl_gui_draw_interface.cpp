/*
 * Draws simple 2-D shapes and bitmap text with immediate-mode OpenGL, in the layout units of the
 * device's viewport. begin_draw loads a projection from the layout box, so it has to run before
 * the drawing calls for their coordinates to mean layout units. Colour and point size live in GL's
 * current state and carry over from one call to the next. Text also needs use_font first, which
 * compiles one display list per character code for draw_text to play back.
 */
#include "device/opengl_gui_draw_interface.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

#include "device/builtin_font.h"
#include "device/opengl_device.h"

namespace vistrada {

// Asked from the device on each call, so no pointer is kept here. Without a device the result is
// null, and begin_draw and draw_layout then leave GL untouched.
Viewport* OpenGLGUIDrawInterfaceC::viewport() const {
    return device_ ? static_cast<Viewport*>(device_->query_interface(super_class::kViewport)) : nullptr;
}

void OpenGLGUIDrawInterfaceC::begin_draw() {
    Viewport* view = viewport();
    if (!view) return;
    const Box2 layout = view->get_layout();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(layout.min.x, layout.max.x, layout.min.y, layout.max.y, -1.0, 1.0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // The viewport interface turns the scissor test on for effects; left on, it would cut this
    // drawing to an effect's box.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
}

void OpenGLGUIDrawInterfaceC::end_draw() {}

void OpenGLGUIDrawInterfaceC::draw_layout(const float* rgb) {
    Viewport* view = viewport();
    if (!view) return;
    const Box2 box = view->get_viewport();
    glDepthMask(GL_FALSE);
    glColor3f(rgb[0], rgb[1], rgb[2]);
    glBegin(GL_QUADS);
    glVertex2f(box.min.x, box.min.y);
    glVertex2f(box.max.x, box.min.y);
    glVertex2f(box.max.x, box.max.y);
    glVertex2f(box.min.x, box.max.y);
    glEnd();
    glDepthMask(GL_TRUE);
}

void OpenGLGUIDrawInterfaceC::use_font(void*) {
    if (font_lists_) return;
    font_lists_ = glGenLists(255);
    // glGenLists returns 0 on failure, which leaves font_lists_ at 0: draw_text stays silent and
    // the next use_font tries again.
    if (!font_lists_) return;
    // Each glyph row is a single byte. With GL's default alignment of 4, three bytes would be
    // skipped after every row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 0; code < 255; ++code) {
        // glBitmap takes rows bottom first.
        const uint8_t* glyph = builtin_font_glyph(static_cast<unsigned char>(code));
        uint8_t rows[kBuiltinFontHeight];
        for (int row = 0; row < kBuiltinFontHeight; ++row) rows[row] = glyph[kBuiltinFontHeight - 1 - row];
        // The list's offset from the base is the character code, which lets draw_text pass its
        // string bytes directly as list offsets.
        glNewList(font_lists_ + GLuint(code), GL_COMPILE);
        // The origin of 1 in y puts the bottom row one pixel below the raster position; each glyph
        // then moves that position right by its width.
        glBitmap(kBuiltinFontWidth, kBuiltinFontHeight, 0.0f, 1.0f, float(kBuiltinFontWidth), 0.0f, rows);
        glEndList();
    }
}

void OpenGLGUIDrawInterfaceC::draw_text(Vector2 position, const char* text) {
    if (!font_lists_ || !text) return;
    // GL takes the text colour from the current colour at this call, so set_color must come before
    // draw_text. A position outside the view volume makes the raster position invalid, and the
    // whole string is dropped.
    glRasterPos2f(position.x, position.y);
    glListBase(font_lists_);
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

void OpenGLGUIDrawInterfaceC::set_color(const float* rgba) { glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]); }
void OpenGLGUIDrawInterfaceC::set_point_size(float size) { glPointSize(size); }

void OpenGLGUIDrawInterfaceC::draw_line(Vector2 from, Vector2 to) {
    glBegin(GL_LINES);
    glVertex2f(from.x, from.y);
    glVertex2f(to.x, to.y);
    glEnd();
}

void OpenGLGUIDrawInterfaceC::draw_point(Vector2 position) {
    glBegin(GL_POINTS);
    glVertex2f(position.x, position.y);
    glEnd();
}

void OpenGLGUIDrawInterfaceC::draw_grid(float width, float height, float spacing) {
    // Written as a negated test so that a NaN spacing is turned away along with zero and negative
    // ones.
    if (!(spacing > 0.0f)) return;
    const double columns = std::trunc(width / spacing);
    const double rows = std::trunc(height / spacing);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPointSize(1.0f);
    glBegin(GL_POINTS);
    // Counting from 1 to below columns keeps the outer edges free: width 100 with spacing 10 gives
    // points at x = 10 to 90.
    for (double i = 1; i < columns; ++i)
        for (double j = 1; j < rows; ++j) glVertex2f(float(spacing * i), float(spacing * j));
    glEnd();
    glDisable(GL_BLEND);
}

void OpenGLGUIDrawInterfaceC::draw_box(Vector2 a, Vector2 b) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, a.y);
    glVertex2f(b.x, b.y);
    glVertex2f(a.x, b.y);
    glEnd();
}

void OpenGLGUIDrawInterfaceC::draw_selection_box(Vector2 a, Vector2 b) {
    glLineStipple(1, 0x5555);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_BLEND);
    // With a white source this writes 1 minus the colour already there, so 0.2 becomes 0.8.
    // Drawing the same box again turns it back to 0.2, which erases it without a redraw.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    glColor3ub(255, 255, 255);
    draw_box(a, b);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_BLEND);
}

void OpenGLGUIDrawInterfaceC::draw_marker(Vector2 centre, float radius) {
    Vector2 points[16];
    for (int k = 0; k < 16; ++k) {
        // The step is pi / 8, so 16 points close the circle, starting at the centre's +y side.
        const float angle = float(k) * 0.3926991f;
        points[k] = {centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle)};
    }
    glBegin(GL_LINES);
    // Taken in pairs, these are opposite points at 45 and 225 degrees, then 135 and 315, which
    // gives a diagonal cross inside the circle.
    for (int k : {2, 10, 6, 14}) glVertex2f(points[k].x, points[k].y);
    glEnd();
    glBegin(GL_LINE_LOOP);
    for (const Vector2& p : points) glVertex2f(p.x, p.y);
    glEnd();
}

}  // namespace vistrada
