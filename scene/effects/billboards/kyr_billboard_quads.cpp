/*
 * Turns points into quads that face the camera and draws them in one call. A build step picks the
 * points and reserves the buffer, Fill writes the corners for a given camera frame, and Draw
 * submits them. The points are kept as vertex indices, not positions, so one build serves many
 * fills and each fill reads the mesh's present positions. Build, Fill and Draw must run in that
 * order, because a build replaces the buffer.
 */
#include "scene/effects/billboards/kyr_billboard_quads.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "scene/effects/kyr_effect_draw_api.h"
#include "scene/geometry/kyr_tri_mesh.h"

namespace vistrada {

// ---- The camera frame ----

KyrCameraFrame CameraFrameOf(const float m[16], float angle_degrees) {
    KyrCameraFrame frame;
    // With the matrix stored by columns, these are its first two rows: the eye's x and y axes seen
    // from model space. They are not normalised, so a scale in the matrix carries over to the
    // quad's size.
    frame.right = {m[0], m[4], m[8]};
    frame.up = {m[1], m[5], m[9]};
    frame.normal = NormalisedOrZero(frame.right.Cross(frame.up));
    // Both axes turn about the normal, so the quad spins within its own plane and the normal stays
    // valid.
    if (angle_degrees != 0.0f) {
        frame.right = RotatedAbout(frame.right, frame.normal, angle_degrees);
        frame.up = RotatedAbout(frame.up, frame.normal, angle_degrees);
    }
    return frame;
}

KyrCameraFrame CurrentCameraFrame(KyrEffectDrawApi& api, float angle_degrees) {
    float modelview[16];
    api.GetModelView(modelview);
    return CameraFrameOf(modelview, angle_degrees);
}

namespace {

void WriteVertex(float* out, float s, float t, const KyrVector3f& n, const KyrVector3f& p) {
    // Texture, normal, position: this order and the total of 8 floats must match the kT2fN3fV3f
    // layout that Draw names.
    out[0] = s;
    out[1] = t;
    out[2] = n.x;
    out[3] = n.y;
    out[4] = n.z;
    out[5] = p.x;
    out[6] = p.y;
    out[7] = p.z;
}

}  // namespace

void WriteFacingQuad(float* out, const KyrCameraFrame& frame, const KyrVector3f& centre, float hx, float hy) {
    // hx and hy are half sizes: with unit axes, hx = 2 gives a quad 4 wide. The corners run around
    // the edge from (0,0), as a quad primitive needs.
    const KyrVector3f r = frame.right * hx;
    const KyrVector3f u = frame.up * hy;
    WriteVertex(out, 0, 0, frame.normal, centre - r - u);
    WriteVertex(out + 8, 1, 0, frame.normal, centre + r - u);
    WriteVertex(out + 16, 1, 1, frame.normal, centre + r + u);
    WriteVertex(out + 24, 0, 1, frame.normal, centre - r + u);
}

// ---- Points of a mesh ----

int32_t UsableVertexCount(const KyrTriMesh& mesh) {
    const KyrSmartVector3fDataContainer* vertices = mesh.GetVertices();
    const int32_t held = vertices ? vertices->GetQuantity() : 0;
    // The mesh's own count may differ from what its container holds. A count of 10 with 8 held
    // gives 8; a missing container or a negative count gives 0.
    return std::clamp(mesh.GetVertexQuantity(), 0, held);
}

namespace {

// Comparing bits keeps equality in step with the hash: 0.0 and -0.0 are distinct, and a NaN equals
// another with the same bits.
struct PositionBits {
    uint32_t x, y, z;
    bool operator==(const PositionBits&) const = default;
};

struct PositionBitsHash {
    size_t operator()(const PositionBits& p) const {
        return (size_t(p.x) * 0x9E3779B97F4A7C15ull) ^ (size_t(p.y) * 0xC2B2AE3D27D4EB4Full) ^ size_t(p.z);
    }
};

}  // namespace

void DistinctPositions(const KyrVector3f* positions, int32_t count, std::vector<int32_t>& firsts,
                       std::vector<int32_t>* group_of_vertex) {
    firsts.clear();
    if (group_of_vertex) group_of_vertex->assign(size_t(std::max(count, 0)), 0);
    // A hash of the bit patterns finds what a search of the list would find,
    // without its quadratic cost on large meshes.
    std::unordered_map<PositionBits, int32_t, PositionBitsHash> seen;
    seen.reserve(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const KyrVector3f& p = positions[i];
        const PositionBits key{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y),
                               std::bit_cast<uint32_t>(p.z)};
        // The next group number is the size of `firsts` before the push. Positions A, B, A give
        // firsts {0, 1} and groups {0, 1, 0}.
        const auto [it, added] = seen.try_emplace(key, int32_t(firsts.size()));
        if (added) firsts.push_back(i);
        if (group_of_vertex) (*group_of_vertex)[size_t(i)] = it->second;
    }
}

void KyrBillboardQuads::BuildFromVertices(const KyrTriMesh& mesh) {
    const int32_t count = UsableVertexCount(mesh);
    // A count above 0 already proves that the vertex container exists; with 0 the null pointer is
    // never read.
    DistinctPositions(count > 0 ? mesh.GetVertices()->Elements().data() : nullptr, count, points_);
    RenewBuffer();
}

void KyrBillboardQuads::BuildAtOrigin() {
    points_.assign(1, kOriginPoint);
    RenewBuffer();
}

void KyrBillboardQuads::RenewBuffer() {
    buffer_.Free();
    // Without memory the points are dropped, which makes Draw return early. has_buffer_ is set
    // even then, so it tells that a build ran, not that it succeeded.
    if (!buffer_.Reserve(points_.size() * kFloatsPerQuad, "billboard quads")) points_.clear();
    has_buffer_ = true;
}

bool KyrBillboardQuads::PointPosition(const KyrTriMesh& mesh, int32_t k, KyrVector3f& position) const {
    const int32_t vertex = points_[size_t(k)];
    if (vertex == kOriginPoint) {
        position = {};
        return true;
    }
    // The mesh may hold fewer vertices than when the points were chosen, so the stored index is
    // checked again on each call.
    if (vertex >= UsableVertexCount(mesh)) return false;
    position = mesh.GetVertices()->Elements()[size_t(vertex)];
    return true;
}

void KyrBillboardQuads::Fill(const KyrTriMesh& mesh, const KyrCameraFrame& frame, float hx, float hy,
                             const KyrVector3f& offset) {
    for (int32_t k = 0; k < PointCount(); ++k) {
        float* quad = buffer_.data() + size_t(k) * kFloatsPerQuad;
        KyrVector3f position;
        // A lost point still gets its slot written, or the last fill's quad would stay visible.
        // With all corners at zero it covers no area.
        if (PointPosition(mesh, k, position))
            WriteFacingQuad(quad, frame, offset + position, hx, hy);
        else
            std::fill_n(quad, kFloatsPerQuad, 0.0f);
    }
}

void KyrBillboardQuads::Draw(KyrEffectDrawApi& api) const {
    if (!has_buffer_ || points_.empty()) return;
    api.DrawInterleaved(KyrEffectDrawApi::kT2fN3fV3f, KyrEffectDrawApi::kQuads, buffer_.data(), VertexCount());
}

int32_t KyrBillboardQuads::MemoryUsed() const {
    // Capacity rather than size, because the vector keeps its storage when the list shrinks.
    return int32_t(points_.capacity() * sizeof(int32_t) + buffer_.Bytes());
}

}  // namespace vistrada
