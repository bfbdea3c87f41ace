// Marching cubes: the published edge and triangle tables (generated into
// the build from the copy a Debian package ships, never typed in) and the
// polygonisation of one cube of field samples.
//
// Corner numbering: corners 0 to 3 go round one face, 4 to 7 round the
// opposite one, corner k + 4 across from corner k; edge k joins corners
// (0,1), (1,2), (2,3), (3,0), (4,5), (5,6), (6,7), (7,4), (0,4), (1,5),
// (2,6), (3,7) for k = 0 to 11. Bit k of a case is set when corner k's
// value is below the iso level.
#pragma once

#include <cstdint>

#include "scene/core/kyr_math.h"

namespace vistrada {

// The cut edges of each case, one bit per edge.
extern const uint16_t kKyrMarchingCubesEdges[256];
// The triangles of each case as edge triples, ended by −1.
extern const int8_t kKyrMarchingCubesTriangles[256][16];

inline constexpr uint8_t kKyrCubeEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// One sample of a field: where it is, its value and its gradient (28 bytes).
struct KyrFieldPoint {
    KyrVector3f position;
    float value = 0.0f;
    KyrVector3f gradient;
};

// At most 5 triangles of 3 vertices, 6 floats each (normal, position).
inline constexpr int32_t kKyrMaxCubeFloats = 5 * 3 * 6;

// The case of a cube: bit k set when corner k's value is below `iso`.
inline uint32_t MarchingCubesCase(const KyrFieldPoint* const corners[8], float iso) {
    uint32_t index = 0;
    for (uint32_t k = 0; k < 8; ++k)
        if (corners[k]->value < iso) index |= 1u << k;
    return index;
}

// Writes the triangles of one cube at `out` as vertices of normal and
// position (the normal interpolated from the gradients, unnormalised), each
// table triangle (e0, e1, e2) in the order e0, e2, e1; returns the number
// of floats written (at most kKyrMaxCubeFloats).
int32_t PolygoniseCube(const KyrFieldPoint* const corners[8], float iso, float* out);

}  // namespace vistrada
