// What the camera-facing effects share (the stream, the billboard and the
// billboard with trail): the viewer's frame in model space, the corners of a
// facing quad, and the points of a mesh with the quad buffer drawn at them.
//
// Points refer to mesh vertices by index and read the position at every
// draw, so quads follow vertices that skinning or morphing moves. A point
// whose vertex the mesh no longer holds gives a quad of no area at the
// origin: nothing shows, and nothing is read past the mesh's data.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/effects/kyr_effect_buffer.h"
#include "scene/effects/kyr_effect_math.h"

namespace vistrada {

class KyrEffectDrawApi;
class KyrTriMesh;

// The viewer's right and up directions and the view normal, in the model
// space of the current model-view matrix.
struct KyrCameraFrame {
    KyrVector3f right;
    KyrVector3f up;
    KyrVector3f normal;
};

// Right and up are the first two rows of the model-view matrix (column-major
// elements), the normal their cross product normalised; a non-zero angle
// (degrees) turns right and up about the normal.
KyrCameraFrame CameraFrameOf(const float modelview[16], float angle_degrees);
// The frame of the draw interface's current model-view matrix.
KyrCameraFrame CurrentCameraFrame(KyrEffectDrawApi& api, float angle_degrees);

// Writes the quad's four vertices, 8 floats each (s, t, normal, position),
// at `out`: (0, 0) at P − hx·R − hy·U, (1, 0) at P + hx·R − hy·U, (1, 1) at
// P + hx·R + hy·U, (0, 1) at P − hx·R + hy·U.
void WriteFacingQuad(float* out, const KyrCameraFrame& frame, const KyrVector3f& centre, float hx, float hy);

// The points of a billboard effect and the quads drawn at them.
class KyrBillboardQuads {
public:
    static constexpr int32_t kFloatsPerQuad = 32;
    // The point that refers to no vertex: the fixed zero vector.
    static constexpr int32_t kOriginPoint = -1;

    // One point per distinct vertex position (bit-for-bit), first vertex
    // first; then a new quad buffer.
    void BuildFromVertices(const KyrTriMesh& mesh);
    // One point at the fixed zero vector; then a new quad buffer.
    void BuildAtOrigin();

    // A new quad buffer for the points as they are (none yet: empty).
    void RenewBuffer();

    bool HasQuadBuffer() const { return has_buffer_; }
    int32_t PointCount() const { return int32_t(points_.size()); }
    int32_t VertexCount() const { return 4 * PointCount(); }
    // The position of point k now, and whether its vertex exists.
    bool PointPosition(const KyrTriMesh& mesh, int32_t k, KyrVector3f& position) const;
    // Every point's quad centred at its position plus `offset`.
    void Fill(const KyrTriMesh& mesh, const KyrCameraFrame& frame, float hx, float hy,
              const KyrVector3f& offset = {});
    void Draw(KyrEffectDrawApi& api) const;
    int32_t MemoryUsed() const;

    const std::vector<float>& Buffer() const { return buffer_.Elements(); }

private:
    std::vector<int32_t> points_;
    KyrEffectBuffer<float> buffer_;
    bool has_buffer_ = false;
};

// The indices of the first vertex at each distinct position (compared as
// bit patterns) among the first `count` positions, in vertex order; and, for
// every vertex, the index into that list of its position.
void DistinctPositions(const KyrVector3f* positions, int32_t count, std::vector<int32_t>& firsts,
                       std::vector<int32_t>* group_of_vertex = nullptr);

// The positions a mesh really holds: its vertex quantity, but no more than
// its vertex container has (0 without one).
int32_t UsableVertexCount(const KyrTriMesh& mesh);

}  // namespace vistrada
