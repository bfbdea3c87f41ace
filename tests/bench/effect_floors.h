// The floors the procedural effects are measured against, compiled on their
// own so that the compiler cannot fold them into the benchmark loops.
#pragma once

#include <cstddef>

namespace vistrada::bench {

// The field of `balls` spherical sources (radius² in s, centres in cx, cy,
// cz) at `points` positions (x, y, z arrays): value and gradient per point,
// the metaballs' own arithmetic with nothing around it.
void SampleField(size_t points, const float* x, const float* y, const float* z, size_t balls, const float* s,
                 const float* cx, const float* cy, const float* cz, float* value, float* gx, float* gy, float* gz);

// Copies `bytes` from `from` to `to`: writing the vertices with memcpy.
void CopyVertices(void* to, const void* from, size_t bytes);

}  // namespace vistrada::bench
