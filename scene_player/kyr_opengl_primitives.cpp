// The drawable kinds besides triangle meshes: particles, polylines,
// polypoints and screen polygons. Each is drawn like a triangle mesh, with
// the states its Draw applied and the arrays of its data, and issues its
// primitives itself: it has no effect state to do it.
#include <epoxy/gl.h>

#include <algorithm>

#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/effects/kyr_effect_model.h"
#include "scene/geometry/kyr_particles.h"
#include "scene/geometry/kyr_polyline.h"
#include "scene/geometry/kyr_polypoint.h"
#include "scene/geometry/kyr_screen_polygon.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene_player/gl_scene_apis.h"
#include "scene_player/kyr_opengl_renderer.h"

namespace vistrada {

namespace {

// The vertices a geometry's arrays really hold.
int32_t HeldVertices(const KyrGeometry& geometry) {
    const KyrSmartVector3fDataContainer* vertices = geometry.GetVertices();
    return std::clamp(geometry.GetVertexQuantity(), 0, vertices ? vertices->GetQuantity() : 0);
}

// Turns face culling off for as long as it lives, and back on after if it
// was on.
class CullingOff {
public:
    CullingOff() : was_on_(glIsEnabled(GL_CULL_FACE) == GL_TRUE) { glDisable(GL_CULL_FACE); }
    ~CullingOff() {
        if (was_on_) glEnable(GL_CULL_FACE);
    }
    CullingOff(const CullingOff&) = delete;
    CullingOff& operator=(const CullingOff&) = delete;

private:
    bool was_on_;
};

// Replaces the projection by the unit square of the target (x and y from 0
// to 1, depth z from 0 to 1) and the modelview by the identity, for as long
// as it lives.
class ScreenSpace {
public:
    ScreenSpace() {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, 1.0, 0.0, 1.0, 0.0, -1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~ScreenSpace() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    ScreenSpace(const ScreenSpace&) = delete;
    ScreenSpace& operator=(const ScreenSpace&) = delete;
};

}  // namespace

void KyrOpenGLRenderer::DrawIndexed(uint32_t mode, int32_t count, const void* indices) {
    if (count > 0) GlEffectDrawApi().DrawElements(mode, count, indices);
}

// The quads face the camera by construction; their corner order depends on
// the view's handedness, so neither face is culled.
void KyrOpenGLRenderer::DrawParticles(KyrParticles& particles) {
    KyrTriMesh* quads = particles.GetQuadMesh();
    const int32_t count = quads ? KyrEffectModel::CountDrawableIndices(*quads) : 0;
    if (count <= 0 || !BeginGeometry(particles, *quads, ModelMatrixOf(particles))) return;
    {
        CullingOff culling_off;
        KyrSmartIntDataContainer* indices = quads->GetIndices();
        indices->Bind();
        DrawIndexed(KyrEffectDrawApi::kTriangles, count, indices->GetDrawPointer());
        indices->Unbind();
    }
    EndGeometry();
}

void KyrOpenGLRenderer::DrawPolyline(KyrPolyline& polyline) {
    KyrSmartIntDataContainer* indices = polyline.GetIndices();
    const int32_t held = std::min(HeldVertices(polyline), indices ? indices->GetQuantity() : 0);
    const int32_t count = std::clamp(polyline.GetActiveQuantity(), 0, held);
    if (count < 2 || !BeginGeometry(polyline, polyline, ModelMatrixOf(polyline))) return;
    indices->Bind();
    DrawIndexed(polyline.IsClosed() ? KyrEffectDrawApi::kLineLoop : KyrEffectDrawApi::kLineStrip, count,
                indices->GetDrawPointer());
    indices->Unbind();
    EndGeometry();
}

void KyrOpenGLRenderer::DrawPolypoint(KyrPolypoint& polypoint) {
    const std::vector<uint32_t>& indices = polypoint.GetIndices();
    const int32_t held = std::min(HeldVertices(polypoint), static_cast<int32_t>(indices.size()));
    const int32_t count = std::clamp(polypoint.GetActiveQuantity(), 0, held);
    if (count <= 0 || !BeginGeometry(polypoint, polypoint, ModelMatrixOf(polypoint))) return;
    // The indices are in client memory: no index buffer may be bound.
    if (HasBufferObjects()) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    DrawIndexed(KyrEffectDrawApi::kPoints, count, indices.data());
    EndGeometry();
}

// The mesh's x and y are places on the target, (0, 0) its lower left and
// (1, 1) its upper right corner, and z its depth from 0 (near) to 1 (far);
// the camera does not move it.
void KyrOpenGLRenderer::DrawScreenPolygon(KyrScreenPolygon& polygon) {
    KyrTriMesh* mesh = polygon.GetMesh();
    const int32_t count = mesh ? KyrEffectModel::CountDrawableIndices(*mesh) : 0;
    if (count <= 0) return;
    ScreenSpace screen_space;
    if (!BeginGeometry(*mesh, *mesh, KyrMatrix4::Identity())) return;
    KyrSmartIntDataContainer* indices = mesh->GetIndices();
    indices->Bind();
    DrawIndexed(uint32_t(mesh->GetPrimitiveType()), count, indices->GetDrawPointer());
    indices->Unbind();
    EndGeometry();
}

}  // namespace vistrada
