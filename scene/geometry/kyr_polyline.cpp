/*
 * Draws vertices as a line through an index container that simply counts upward. Only the closed
 * flag and active quantity are streamed in addition to the geometry fields; Link regenerates the
 * indices once the vertices are available.
 */
#include "scene/geometry/kyr_polyline.h"

#include <numeric>

#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrPolyline, KyrGeometry);
KYR_STREAMED_CLASS(KyrPolyline);

void KyrPolyline::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrGeometry::Load(stream, link);
    closed_ = stream.ReadBool();
    active_quantity_ = stream.ReadInt();
}

void KyrPolyline::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrGeometry::Link(stream, link);
    // Has to follow the base call, since the usable vertex count is 0 until the vertex reference
    // is resolved.
    RebuildIndices();
}

void KyrPolyline::Save(KyrStream& stream) {
    KyrGeometry::Save(stream);
    stream.WriteBool(closed_);
    stream.WriteInt(active_quantity_);
}

std::unique_ptr<KyrStringTree> KyrPolyline::BuildPolylineTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrPolyline&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrPolylineType, object));
    tree->Append(TreeLine("closed =", self.closed_));
    tree->Append(TreeLine("active quantity =", self.active_quantity_));
    tree->AppendChild(self.KyrGeometry::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrPolyline::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildPolylineTree, kKyrPolylineType);
}

int32_t KyrPolyline::MemoryUsed() const {
    return KyrGeometry::MemoryUsed() + static_cast<int32_t>(sizeof(KyrPolyline) - sizeof(KyrGeometry));
}

// One byte for the closed flag and four for the active quantity.
int32_t KyrPolyline::DiskUsed() const { return KyrGeometry::DiskUsed() + 5; }

void KyrPolyline::Draw(KyrRenderer& renderer) {
    KyrGeometry::Draw(renderer);
    renderer.DrawPolyline(*this);
}

void KyrPolyline::RebuildIndices() {
    // A new container replaces the old one, so pointers obtained earlier from GetIndices no longer
    // refer to this line's indices. SetData does not call this method; callers that change the
    // vertex count must do so themselves.
    indices_ = new KyrSmartIntDataContainer();
    auto& index = indices_->Elements();
    // Four usable vertices yield 0, 1, 2, 3, and none yield an empty container.
    index.resize(size_t(GetUsableVertexCount()));
    std::iota(index.begin(), index.end(), 0u);
}

}  // namespace vistrada
