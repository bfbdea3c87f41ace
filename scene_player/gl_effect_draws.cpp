/*
 * Draws effect geometry through fixed-function OpenGL, either from an interleaved array or vertex
 * by vertex between Begin and End. The calls act on the context current on the calling thread, and
 * apart from DrawInterleaved they leave saving and restoring state to the caller, through the
 * paired push and pop methods.
 */
#include "scene_player/gl_effect_draws.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace vistrada {

namespace {

// Multitexture is core from OpenGL 1.3, which epoxy reports as 13; older contexts need the
// extension.
bool HasMultitexture() { return epoxy_gl_version() >= 13 || epoxy_has_gl_extension("GL_ARB_multitexture"); }

// Texture coordinate arrays beyond the first: the renderer may have left
// the mesh's enabled, and they must not be read for the effect's vertices.
GLint CoordinateUnits() {
    // Starts at 1 so that a query that writes nothing still leaves one usable unit.
    GLint units = 1;
    if (HasMultitexture()) glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
    return std::max(units, 1);
}

}  // namespace

void GlImmediateDraws::DrawInterleaved(uint32_t format, uint32_t mode, const float* vertices, int32_t count) {
    if (!vertices || count <= 0 || FloatsPerVertex(format) == 0) return;
    // The mesh's arrays come back afterwards for the next effect of the chain.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // With a buffer bound, the vertices pointer would be taken as an offset into that buffer
    // instead of client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Queried once, at the first draw, when a context must be current; later draws reuse the
    // number.
    static const GLint units = CoordinateUnits();
    for (GLint unit = 1; unit < units; ++unit) {
        glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // glInterleavedArrays sets up texture coordinates for the active client unit, so unit 0 has to
    // be selected again after the loop.
    if (units > 1) glClientActiveTexture(GL_TEXTURE0);
    glInterleavedArrays(format, 0, vertices);
    glDrawArrays(mode, 0, count);
    glPopClientAttrib();
}

void GlImmediateDraws::Begin(uint32_t mode) { glBegin(mode); }
void GlImmediateDraws::End() { glEnd(); }
void GlImmediateDraws::Color4f(float r, float g, float b, float a) { glColor4f(r, g, b, a); }
void GlImmediateDraws::Normal3f(float x, float y, float z) { glNormal3f(x, y, z); }
void GlImmediateDraws::Vertex3f(float x, float y, float z) { glVertex3f(x, y, z); }
void GlImmediateDraws::PushAttrib(uint32_t groups) { glPushAttrib(groups); }
void GlImmediateDraws::PopAttrib() { glPopAttrib(); }
void GlImmediateDraws::Enable(uint32_t capability) { glEnable(capability); }
void GlImmediateDraws::Disable(uint32_t capability) { glDisable(capability); }

bool GlImmediateDraws::IsEnabled(uint32_t capability) {
    GLboolean enabled = GL_FALSE;
    glGetBooleanv(capability, &enabled);
    return enabled == GL_TRUE;
}

void GlImmediateDraws::ColorMaterial(uint32_t face, uint32_t mode) { glColorMaterial(face, mode); }
// OpenGL rejects widths of zero or less with an error, so 0 and -2 both become 1.
void GlImmediateDraws::LineWidth(float width) { glLineWidth(width > 0.0f ? width : 1.0f); }
void GlImmediateDraws::GetModelView(float out[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, out); }
void GlImmediateDraws::MatrixMode(uint32_t stack) { glMatrixMode(stack); }
void GlImmediateDraws::PushMatrix() { glPushMatrix(); }
void GlImmediateDraws::PopMatrix() { glPopMatrix(); }
void GlImmediateDraws::LoadIdentity() { glLoadIdentity(); }
void GlImmediateDraws::LoadMatrix(const float m[16]) { glLoadMatrixf(m); }
void GlImmediateDraws::Translate(float x, float y, float z) { glTranslatef(x, y, z); }
void GlImmediateDraws::Rotate(float degrees, float x, float y, float z) { glRotatef(degrees, x, y, z); }
void GlImmediateDraws::Scale(float x, float y, float z) { glScalef(x, y, z); }

int32_t GlImmediateDraws::TextureUnitLimit() {
    if (!HasMultitexture()) return 1;
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // At most eight units are reported: a driver with 32 gives 8.
    return std::clamp(units, 1, 8);
}

// The unit is a zero-based index, so 2 selects GL_TEXTURE2.
void GlImmediateDraws::ActiveTexture(int32_t unit) { glActiveTexture(GLenum(GL_TEXTURE0 + unit)); }

}  // namespace vistrada
