/*
 * Implements an indexed triangle mesh: streaming, corner lookup and smooth vertex normals.
 * BuildNormalSharing groups vertices by position and smoothing group into classes and records, for
 * each triangle, which vertices or classes its normal goes to. UpdateModelNormals then adds up
 * face normals along those records, rebuilding them first when the counts no longer fit.
 * GetCorners and GetUsableTriangleCount sit beneath both and bound the index reads. After a load,
 * FinishLoad restores normals that Save left out, which has to wait until Link has resolved the
 * containers.
 */
#include "scene/geometry/kyr_tri_mesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "scene/shaders/kyr_pixel_shader.h"
#include "scene/core/kyr_renderer.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"
#include "scene/shaders/kyr_vertex_shader.h"
#include "scene/core/kyr_factory_registry.h"

namespace vistrada {

// ---- Registration ----

KYR_DEFINE_TYPE(KyrTriMesh, KyrGeometry);
KYR_STREAMED_CLASS(KyrTriMesh);

namespace {

// A vertex position with a smoothing group. Equal only when the three
// coordinates are exactly equal and the groups are equal.
struct SharingKey {
    float x, y, z;
    uint32_t group;
    bool operator==(const SharingKey& o) const { return x == o.x && y == o.y && z == o.z && group == o.group; }
};

// Truncation toward zero, defined for every float.
int32_t TruncateForHash(float value) {
    // Converting a float outside the int32 range is undefined in C++, so such values hash as 0.
    // The test is written negated so that NaN, which fails both comparisons, lands here too.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int32_t>(value);
}

struct SharingKeyHash {
    size_t operator()(const SharingKey& k) const {
        // Equal keys hash equally, including 0.0 and -0.0, which both truncate to 0. Points with
        // coordinates strictly between -1 and 1 share one hash per group, and operator== tells
        // them apart.
        return static_cast<uint32_t>(TruncateForHash(k.x) ^ TruncateForHash(k.y) ^ TruncateForHash(k.z)) ^ k.group ^
               0xDEADBEEFu;
    }
};

const char* PrimitiveName(int32_t type) {
    // The order follows the OpenGL primitive constants, where 4 is GL_TRIANGLES and 5 is
    // GL_TRIANGLE_STRIP, so the type indexes the table directly.
    static const char* const kNames[] = {"POINTS",         "LINES",        "LINE_LOOP", "LINE_STRIP", "TRIANGLES",
                                         "TRIANGLE_STRIP", "TRIANGLE_FAN", "QUADS",     "QUAD_STRIP", "POLYGON"};
    return type >= 0 && type < 10 ? kNames[type] : nullptr;
}

}  // namespace

// ---- Stream ----

void KyrTriMesh::Load(KyrStream& stream, KyrStreamLink& link) {
    KyrGeometry::Load(stream, link);
    triangle_quantity_ = stream.ReadInt();
    primitive_type_ = stream.ReadInt();
    // Two ids are queued, indices then smoothing groups; Link has to take them back in this order
    // or the two containers would be swapped.
    stream.QueueLinkId(link, stream.ReadUInt());
    stream.QueueLinkId(link, stream.ReadUInt());
}

void KyrTriMesh::Link(KyrStream& stream, KyrStreamLink& link) {
    KyrGeometry::Link(stream, link);
    stream.LinkReference(link, indices_);
    stream.LinkReference(link, smoothing_groups_);
}

bool KyrTriMesh::Register(KyrStream& stream) {
    if (!KyrGeometry::Register(stream)) return false;
    if (indices_ && indices_->GetQuantity() >= 1) indices_->Register(stream);
    if (HasSmoothingGroups()) smoothing_groups_->Register(stream);
    return true;
}

void KyrTriMesh::Save(KyrStream& stream) {
    // Calls the spatial's Save and then SaveGeometryFields in place of KyrGeometry::Save, so that
    // the flag about leaving out normals can be passed.
    KyrSpatial::Save(stream);
    // Normals of a smoothed mesh are rebuilt on load.
    SaveGeometryFields(stream, HasSmoothingGroups());
    stream.WriteInt(triangle_quantity_);
    stream.WriteInt(primitive_type_);
    stream.WriteLink(indices_.Get());
    stream.WriteLink(smoothing_groups_.Get());
}

std::unique_ptr<KyrStringTree> KyrTriMesh::BuildTriMeshTree(const KyrObject& object) {
    const auto& self = static_cast<const KyrTriMesh&>(object);
    auto tree = std::make_unique<KyrStringTree>(TreeHeader(kKyrTriMeshType, object));
    const char* name = PrimitiveName(self.primitive_type_);
    tree->Append(name ? TreeLine("primitive type =", std::string(name)) : TreeLine("primitive type =", self.primitive_type_));
    tree->Append(TreeLine("triangle quantity =", self.triangle_quantity_));
    tree->AppendChild(self.KyrGeometry::BuildStringTree(false));
    if (self.indices_) tree->AppendChild(self.indices_->BuildStringTree(false));
    if (self.smoothing_groups_) tree->AppendChild(self.smoothing_groups_->BuildStringTree(false));
    return tree;
}

std::unique_ptr<KyrStringTree> KyrTriMesh::BuildStringTree(bool expand) const {
    return KyrStringTree::Make(*this, expand, &BuildTriMeshTree, kKyrTriMeshType);
}

int32_t KyrTriMesh::MemoryUsed() const {
    // The sharing tables live on the heap, so sizeof misses them. The kinds take one byte each,
    // and the three class arrays hold 4-byte numbers.
    const size_t sharing = sharing_kind_.capacity() + sharing_entries_.capacity() * sizeof(sharing_entries_[0]) +
                           (class_start_.capacity() + class_vertices_.capacity() + vertex_class_.capacity()) * 4;
    return KyrGeometry::MemoryUsed() + static_cast<int32_t>(sizeof(KyrTriMesh) - sizeof(KyrGeometry) + sharing);
}

// Four 4-byte fields: triangle quantity, primitive type and two link ids.
int32_t KyrTriMesh::DiskUsed() const { return KyrGeometry::DiskUsed() + 16; }

KyrObject* KyrTriMesh::Clone() {
    auto* mesh = new KyrTriMesh();
    std::array<KyrSmartVector2fDataContainer*, kTextureSets> sets;
    for (int i = 0; i < kTextureSets; ++i) sets[size_t(i)] = texture_coordinates_[size_t(i)].Get();
    mesh->SetData(vertex_quantity_, vertices_.Get(), normals_.Get(), colors_.Get(), sets);
    mesh->SetTriangles(triangle_quantity_, indices_.Get(), smoothing_groups_.Get());
    mesh->vertex_shader_ = vertex_shader_;
    mesh->pixel_shader_ = pixel_shader_;
    return mesh;
}

void KyrTriMesh::FinishLoad() {
    // Normals that came with the stream are kept; just a missing or empty container is filled.
    if (HasSmoothingGroups() && (!normals_ || normals_->GetQuantity() == 0)) {
        BuildNormalSharing();
        UpdateModelNormals();
    }
}

// ---- Drawing and buffers ----

void KyrTriMesh::Draw(KyrRenderer& renderer) {
    KyrGeometry::Draw(renderer);
    renderer.DrawTriMesh(*this);
}

void KyrTriMesh::ChooseBufferKinds() {
    KyrGeometry::ChooseBufferKinds();
    if (indices_ && indices_->GetQuantity() >= 1) indices_->SetBufferKind(KyrSmartDataContainer::STATIC);
}

void KyrTriMesh::SetTriangles(int32_t triangle_quantity, KyrSmartIntDataContainer* indices,
                              KyrSmartIntDataContainer* smoothing_groups) {
    triangle_quantity_ = triangle_quantity;
    indices_ = indices;
    smoothing_groups_ = smoothing_groups;
    // The tables describe the old triangles, and a new index list of equal length would pass the
    // count check in UpdateModelNormals, so they are dropped here.
    ReleaseNormalSharing();
}

// ---- Triangles ----

int32_t KyrTriMesh::GetUsableTriangleCount() const {
    // Trusts neither the stored quantity nor the index array alone. With 7 indices and a quantity
    // of 5, a triangle list yields min(5, 7 / 3) = 2 and a strip min(5, 7 - 2) = 5. Other
    // primitive types and missing indices yield 0.
    const int32_t held = indices_ ? indices_->GetQuantity() : 0;
    const int32_t wanted = std::max(triangle_quantity_, 0);
    if (primitive_type_ == TRIANGLES) return std::min(wanted, held / 3);
    if (primitive_type_ == TRIANGLE_STRIP) return std::min(wanted, std::max(held - 2, 0));
    return 0;
}

bool KyrTriMesh::GetCorners(int32_t t, std::array<uint32_t, 3>& corners) const {
    // This check also guards the dereference below, because the count is 0 when there is no index
    // container. On false, the corners are left untouched.
    if (t < 0 || t >= GetUsableTriangleCount()) return false;
    const std::vector<uint32_t>& index = indices_->Elements();
    // Triangle 2 starts at index 6 in a list but at index 2 in a strip, where neighbours share two
    // corners.
    const size_t first = primitive_type_ == TRIANGLES ? size_t(t) * 3 : size_t(t);
    corners = {index[first], index[first + 1], index[first + 2]};
    return true;
}

// ---- Normal sharing ----

void KyrTriMesh::ReleaseNormalSharing() {
    sharing_kind_.clear();
    sharing_entries_.clear();
    class_start_.clear();
    class_vertices_.clear();
    vertex_class_.clear();
}

void KyrTriMesh::BuildNormalSharing() {
    ReleaseNormalSharing();
    if (!HasSmoothingGroups()) return;
    const int32_t triangles = GetUsableTriangleCount();
    const uint32_t vertex_count = static_cast<uint32_t>(GetUsableVertexCount());
    const std::vector<uint32_t>& groups = smoothing_groups_->Elements();
    // Triangles past the end of the group array count as group 0, which means no smoothing.
    const auto group_of = [&](int32_t t) { return size_t(t) < groups.size() ? groups[size_t(t)] : 0u; };
    // Triangles whose corners fall outside the vertices are left out like
    // degenerate ones.
    const auto usable = [&](int32_t t, std::array<uint32_t, 3>& c) {
        // GetCorners has to come first, since it fills the corners that the other tests read.
        // Degenerate here means a repeated index; distinct vertices at the same position still
        // pass.
        return GetCorners(t, c) && c[0] < vertex_count && c[1] < vertex_count && c[2] < vertex_count &&
               c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
    };

    // A vertex carries one group, that of the last usable triangle touching it: used by triangle 0
    // in group 1 and triangle 5 in group 2, it ends up in group 2. Unused vertices stay in group
    // 0.
    std::vector<uint32_t> vertex_group(vertex_count, 0);
    std::array<uint32_t, 3> c;
    for (int32_t t = 0; t < triangles; ++t)
        if (usable(t, c))
            for (const uint32_t v : c) vertex_group[v] = group_of(t);

    // One class per distinct (position, vertex group) key.
    static const std::vector<KyrVector3f> kNoPositions;
    const std::vector<KyrVector3f>& positions = vertices_ ? vertices_->Elements() : kNoPositions;
    std::unordered_map<SharingKey, uint32_t, SharingKeyHash> classes;
    classes.reserve(vertex_count);
    vertex_class_.resize(vertex_count);
    uint32_t class_count = 0;
    for (uint32_t v = 0; v < vertex_count; ++v) {
        const KyrVector3f& p = positions[v];
        const SharingKey key{p.x, p.y, p.z, vertex_group[v]};
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) {
            vertex_class_[v] = class_count++;  // equal to nothing, itself included
            continue;
        }
        // try_emplace returns the existing class or inserts the next number, so the result equals
        // class_count just when the key is new. Keys A, B, A give classes 0, 1, 0 and a count of
        // 2.
        vertex_class_[v] = classes.try_emplace(key, class_count).first->second;
        if (vertex_class_[v] == class_count) ++class_count;
    }
    // Lays the classes out back to back: class k owns class_vertices_ from class_start_[k] up to
    // class_start_[k + 1]. Counts go in one slot late, so the running sum turns them into starts.
    // Vertex classes 0, 1, 0 give {0, 2, 1}, then {0, 2, 3}, and the vertices {0, 2, 1}.
    class_start_.assign(size_t(class_count) + 1, 0);
    for (const uint32_t k : vertex_class_) ++class_start_[size_t(k) + 1];
    for (size_t k = 0; k < class_count; ++k) class_start_[k + 1] += class_start_[k];
    class_vertices_.resize(vertex_count);
    // A copy of the starts serves as write positions, so class_start_ survives the filling.
    std::vector<uint32_t> fill(class_start_.begin(), class_start_.end() - 1);
    for (uint32_t v = 0; v < vertex_count; ++v) class_vertices_[fill[vertex_class_[v]]++] = v;

    // Skipped triangles keep their kEmpty entry, so table positions still match triangle numbers.
    sharing_kind_.assign(size_t(triangles), kEmpty);
    sharing_entries_.assign(size_t(triangles), {0, 0, 0});
    for (int32_t t = 0; t < triangles; ++t) {
        if (!usable(t, c)) continue;
        const uint32_t group = group_of(t);
        // An unsmoothed triangle feeds just its own three vertices, so its entries are vertex
        // numbers rather than classes.
        if (group == 0) {
            sharing_kind_[size_t(t)] = kCorners;
            sharing_entries_[size_t(t)] = c;
            continue;
        }
        sharing_kind_[size_t(t)] = kClasses;
        for (size_t i = 0; i < 3; ++i) {
            const KyrVector3f& p = positions[c[i]];
            // Looks up the triangle's group, not the vertex's. If a later triangle moved a corner
            // to group 2 and no other vertex at that position has group 1, a group 1 triangle
            // finds nothing and stores kNoClass. NaN positions were never inserted, so they miss
            // as well.
            const auto found = classes.find(SharingKey{p.x, p.y, p.z, group});
            sharing_entries_[size_t(t)][i] = found == classes.end() ? kNoClass : found->second;
        }
    }
}

std::vector<uint32_t> KyrTriMesh::GetNormalSharing(int32_t t) const {
    std::vector<uint32_t> list;
    // Out-of-range and empty triangles return a list without even the end marker, so callers must
    // not count on finding one.
    if (t < 0 || t >= GetNormalSharingCount() || sharing_kind_[size_t(t)] == kEmpty) return list;
    const auto& entry = sharing_entries_[size_t(t)];
    if (sharing_kind_[size_t(t)] == kCorners) {
        list.assign(entry.begin(), entry.end());
    } else {
        // Two corners in the same class list its vertices twice, matching UpdateModelNormals,
        // which adds the face normal to that class twice.
        for (const uint32_t k : entry)
            if (k != kNoClass)
                list.insert(list.end(), class_vertices_.begin() + class_start_[k],
                            class_vertices_.begin() + class_start_[size_t(k) + 1]);
    }
    list.push_back(0xFFFFFFFFu);
    return list;
}

void KyrTriMesh::UpdateModelNormals() {
    if (!HasSmoothingGroups() || !vertices_ || vertices_->GetQuantity() == 0) return;
    // Only the counts are compared. Moving vertices therefore keeps the sharing found earlier, and
    // edits made in place to indices or groups need an explicit BuildNormalSharing.
    if (GetNormalSharingCount() != GetUsableTriangleCount() || vertex_class_.size() != size_t(GetUsableVertexCount()))
        BuildNormalSharing();
    // Null and empty containers alike get one normal per vertex.
    if (!normals_) normals_ = new KyrSmartVector3fDataContainer();
    if (normals_->GetQuantity() == 0) normals_->SetQuantity(GetUsableVertexCount());
    std::vector<KyrVector3f>& normals = normals_->Elements();
    // The loops below accumulate, so the normals of the previous update have to be cleared first.
    std::fill(normals.begin(), normals.end(), KyrVector3f{});
    const std::vector<KyrVector3f>& positions = vertices_->Elements();

    const size_t class_count = class_start_.empty() ? 0 : class_start_.size() - 1;
    // Summing per class and spreading the sums at the end costs one addition per corner, instead
    // of a walk over every vertex of the class for each triangle.
    std::vector<KyrVector3f> class_sum(class_count);
    std::array<uint32_t, 3> c;
    for (int32_t t = 0; t < GetNormalSharingCount(); ++t) {
        const uint8_t kind = sharing_kind_[size_t(t)];
        if (kind == kEmpty || !GetCorners(t, c)) continue;
        // The corners come from the current index array, which may have changed since the tables
        // were built, so they are checked against the positions again.
        if (c[0] >= positions.size() || c[1] >= positions.size() || c[2] >= positions.size()) continue;
        const KyrVector3f e1 = positions[c[1]] - positions[c[0]];
        const KyrVector3f e2 = positions[c[2]] - positions[c[0]];
        // Strip triangles alternate their winding. The running parity counts
        // every triangle position, empty ones included, and is counted up
        // before it is read: the first triangle of a strip is odd.
        const bool odd = primitive_type_ == TRIANGLE_STRIP && ((t + 1) & 1);
        // Swapping the operands flips the direction. The length is twice the triangle's area, so
        // large triangles weigh more in the sums, which are not scaled to unit length here.
        const KyrVector3f n = odd ? e2.Cross(e1) : e1.Cross(e2);
        for (const uint32_t k : sharing_entries_[size_t(t)]) {
            if (kind == kCorners) {
                // An existing normal container keeps its size and may be shorter than the vertex
                // array.
                if (k < normals.size()) normals[k] += n;
            } else if (k != kNoClass) {
                class_sum[k] += n;
            }
        }
    }
    // Adds rather than assigns, because unsmoothed triangles have already written to the normals
    // directly. A vertex touched by both kinds of triangle gets both shares.
    for (size_t v = 0; v < vertex_class_.size() && v < normals.size(); ++v) normals[v] += class_sum[vertex_class_[v]];
}

}  // namespace vistrada
