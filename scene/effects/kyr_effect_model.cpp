/*
 * Draws a target mesh through the installed draw interface, whose global pointer also lives here.
 * DrawEffect checks the interface and the target's type, then DrawMeshTriangles asks
 * CountDrawableIndices for the length of the index prefix it may issue. That prefix ends before
 * the first triangle with a corner outside the vertex array.
 */
#include "scene/effects/kyr_effect_model.h"

#include <algorithm>

#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_smart_data_container.h"
#include "scene/core/kyr_factory_registry.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrEffectModel, KyrEffectState);
KYR_STREAMED_CLASS(KyrEffectModel);

namespace {
// A plain pointer that owns nothing: an installed interface must outlive its use or be replaced
// first. It is null until the first Install, so callers of Get test it.
KyrEffectDrawApi* g_draw_api = nullptr;
}

void KyrEffectDrawApi::Install(KyrEffectDrawApi* api) { g_draw_api = api; }
KyrEffectDrawApi* KyrEffectDrawApi::Get() { return g_draw_api; }

std::unique_ptr<KyrStringTree> KyrEffectModel::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildEffectStateTree, kKyrEffectModelType);
}

int32_t KyrEffectModel::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrEffectModel) - sizeof(KyrObject));
}

namespace {

// The leading triangles of the mesh whose corners all lie below the vertex
// quantity.
int32_t CountTrianglesInRange(const KyrTriMesh& mesh, int32_t vertex_quantity) {
    const int32_t usable = mesh.GetUsableTriangleCount();
    const std::vector<uint32_t>& index = mesh.GetIndices()->Elements();
    const size_t limit = size_t(std::max(vertex_quantity, 0));
    const bool list = mesh.GetPrimitiveType() == KyrTriMesh::TRIANGLES;
    // A list spends three indices on each triangle, a strip two to start and one more for each
    // triangle.
    const size_t needed = list ? size_t(usable) * 3 : size_t(usable) + 2;
    size_t in_range = 0;
    while (in_range < needed && index[in_range] < limit) ++in_range;
    // With 4 vertices, the list 0 1 2 2 3 7 stops at in_range 5 and keeps 5 / 3 = 1 triangle; the
    // strip 0 1 2 3 9 stops at 4 and keeps 4 - 2 = 2.
    if (in_range == needed) return usable;
    // The first corner out of range ends the drawable triangles before it.
    return list ? int32_t(in_range / 3) : std::max(int32_t(in_range) - 2, 0);
}

}  // namespace

int32_t KyrEffectModel::CountDrawableIndices(const KyrTriMesh& mesh) {
    const int32_t primitive = mesh.GetPrimitiveType();
    if (!mesh.GetIndices() || mesh.GetTriangleQuantity() <= 0) return 0;
    if (primitive != KyrTriMesh::TRIANGLES && primitive != KyrTriMesh::TRIANGLE_STRIP) return 0;
    const int32_t vertex_quantity = mesh.GetVertices() ? mesh.GetVertices()->GetQuantity() : 0;
    const int32_t triangles = CountTrianglesInRange(mesh, vertex_quantity);
    if (triangles <= 0) return 0;
    return primitive == KyrTriMesh::TRIANGLES ? triangles * 3 : triangles + 2;
}

void KyrEffectModel::DrawMeshTriangles(KyrTriMesh& mesh, KyrEffectDrawApi& api) {
    const int32_t count = CountDrawableIndices(mesh);
    if (count <= 0) return;
    KyrSmartIntDataContainer* indices = mesh.GetIndices();
    indices->Bind();
    api.DrawElements(uint32_t(mesh.GetPrimitiveType()), count, indices->GetDrawPointer());
    indices->Unbind();
}

bool KyrEffectModel::DrawEffect() {
    KyrSpatial* target = GetTarget();
    KyrEffectDrawApi* api = KyrEffectDrawApi::Get();
    // Having nothing to draw counts as success. The type test must come before the cast below,
    // which checks nothing itself.
    if (!api || !target || !target->IsDerived(kKyrTriMeshType)) return true;
    DrawMeshTriangles(static_cast<KyrTriMesh&>(*target), *api);
    return true;
}

}  // namespace vistrada
