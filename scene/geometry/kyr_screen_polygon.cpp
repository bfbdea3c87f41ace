/*
 * Wraps a triangle mesh so that it can be streamed, searched, printed and drawn as a polygon in
 * screen space. The single piece of state is a counted reference to the mesh, which may be null,
 * so the methods that use the mesh test it first. On loading, Load queues the mesh's link id and
 * Link later turns it into the reference.
 */
#include "scene/geometry/kyr_screen_polygon.h"

#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/geometry/kyr_tri_mesh.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrScreenPolygon, KyrObject);
KYR_STREAMED_CLASS(KyrScreenPolygon);

KyrScreenPolygon::KyrScreenPolygon() = default;

KyrScreenPolygon::KyrScreenPolygon(KyrTriMesh* mesh) : mesh_(mesh) {}

// Defined here because the header merely forward-declares KyrTriMesh, while releasing the
// reference can need the complete type.
KyrScreenPolygon::~KyrScreenPolygon() = default;

void KyrScreenPolygon::SetMesh(KyrTriMesh* mesh) { mesh_ = mesh; }

void KyrScreenPolygon::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Load(stream, link);
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrScreenPolygon::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrObject::Link(stream, link);
    stream.LinkReference(link, mesh_);
}

bool KyrScreenPolygon::Register(KyrStream& stream) {
    // A false result from the base ends the call before the mesh is visited, so the mesh is not
    // walked again through this object.
    if (!KyrObject::Register(stream)) return false;
    if (mesh_) mesh_->Register(stream);
    return true;
}

void KyrScreenPolygon::Save(KyrStream& stream) {
    KyrObject::Save(stream);
    stream.WriteLink(mesh_.Get());
}

std::unique_ptr<KyrStringTree> KyrScreenPolygon::BuildScreenPolygonTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrScreenPolygon&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrScreenPolygonType, object));
    tree->AppendChild(self.KyrObject::BuildStringTree(false));
    if (self.mesh_) tree->AppendChild(self.mesh_->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrScreenPolygon::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildScreenPolygonTree, kKyrScreenPolygonType);
}

int32_t KyrScreenPolygon::MemoryUsed() const {
    return KyrObject::MemoryUsed() + static_cast<int32_t>(sizeof(KyrScreenPolygon) - sizeof(KyrObject));
}

// The 4 bytes are the mesh's link id; the mesh accounts for its own size.
int32_t KyrScreenPolygon::DiskUsed() const { return KyrObject::DiskUsed() + 4; }

KyrObject* KyrScreenPolygon::FindByName(const char* name) {
    // The object's own name wins over a match inside the mesh.
    if (KyrObject* found = KyrObject::FindByName(name)) return found;
    return mesh_ ? mesh_->FindByName(name) : nullptr;
}

void KyrScreenPolygon::FindAllByName(const char* name, std::vector<KyrObject*>& found) {
    KyrObject::FindAllByName(name, found);
    if (mesh_) mesh_->FindAllByName(name, found);
}

void KyrScreenPolygon::Draw(KyrRenderer& renderer) {
    // With no mesh or unresolved states, programs and states are left as the renderer has them,
    // yet the polygon operation below still runs.
    if (mesh_ && mesh_->HasResolvedStates()) {
        renderer.SelectPrograms(mesh_.Get());
        renderer.ApplyStates(mesh_->GetEffectiveStates());
    }
    renderer.DrawScreenPolygon(*this);
}

}  // namespace vistrada
