/*
 * Streams, prints, measures and draws a geometry whose vertices are points. Loading takes two
 * passes: Load reads the stored fields, then Link resolves references and derives the index array
 * from the vertex count. Save writes the active quantity after the geometry's own data, so Load
 * has to read in that same order.
 */
#include "scene/geometry/kyr_polypoint.h"

#include <numeric>

#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrPolypoint, KyrGeometry);
KYR_STREAMED_CLASS(KyrPolypoint);

void KyrPolypoint::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrGeometry::Load(stream, link);
    active_quantity_ = stream.ReadInt();
}

void KyrPolypoint::Link(KyrStream& stream, KyrStreamLink& link) {
    // The geometry links first, so that RebuildIndices counts the vertices of linked data.
    KyrGeometry::Link(stream, link);
    RebuildIndices();
}

void KyrPolypoint::Save(KyrStream& stream) {
    KyrGeometry::Save(stream);
    stream.WriteInt(active_quantity_);
}

std::unique_ptr<KyrStringTree> KyrPolypoint::BuildPolypointTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrPolypoint&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrPolypointType, object));
    tree->Append(TreeLine("active = ", self.active_quantity_));
    tree->AppendChild(self.KyrGeometry::BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrPolypoint::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildPolypointTree, kKyrPolypointType);
}

int32_t KyrPolypoint::MemoryUsed() const {
    return KyrGeometry::MemoryUsed() + static_cast<int32_t>(sizeof(KyrPolypoint) - sizeof(KyrGeometry)) +
           static_cast<int32_t>(indices_.capacity() * sizeof(uint32_t));
}

// The 4 bytes are the active quantity; the indices take no room in the stream.
int32_t KyrPolypoint::DiskUsed() const { return KyrGeometry::DiskUsed() + 4; }

void KyrPolypoint::Draw(KyrRenderer& renderer) {
    KyrGeometry::Draw(renderer);
    renderer.DrawPolypoint(*this);
}

void KyrPolypoint::RebuildIndices() {
    // Works for growing and shrinking alike, as the whole array is renumbered: 3 usable vertices
    // give 0, 1, 2, and none gives an empty array.
    indices_.resize(size_t(GetUsableVertexCount()));
    std::iota(indices_.begin(), indices_.end(), 0u);
}

}  // namespace vistrada
