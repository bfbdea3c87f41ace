/*
 * Turns one cube of field samples into triangles in two passes: it first interpolates a point on
 * each cut edge, then copies those points out in table order, so an edge shared by several
 * triangles is computed once.
 */
#include "scene/effects/surfaces/kyr_marching_cubes.h"

#include <initializer_list>

namespace vistrada {

int32_t PolygoniseCube(const KyrFieldPoint* const corners[8], float iso, float* out) {
    const uint32_t index = MarchingCubesCase(corners, iso);
    const uint32_t cut = kKyrMarchingCubesEdges[index];
    if (cut == 0) return 0;
    // The point and normal on each cut edge, where the field crosses iso.
    float cut_points[12][6];
    for (int edge = 0; edge < 12; ++edge) {
        if (!(cut & (1u << edge))) continue;
        const KyrFieldPoint& p1 = *corners[kKyrCubeEdgeCorners[edge][0]];
        const KyrFieldPoint& p2 = *corners[kKyrCubeEdgeCorners[edge][1]];
        // A cut edge has one end below iso and the other not, so the divisor is not zero. Values 2
        // and 6 with iso 3 give t = 0.25.
        const float t = (iso - p1.value) / (p2.value - p1.value);
        const KyrVector3f normal = p1.gradient + (p2.gradient - p1.gradient) * t;
        const KyrVector3f position = p1.position + (p2.position - p1.position) * t;
        float* point = cut_points[edge];
        point[0] = normal.x;
        point[1] = normal.y;
        point[2] = normal.z;
        point[3] = position.x;
        point[4] = position.y;
        point[5] = position.z;
    }
    const int8_t* triangles = kKyrMarchingCubesTriangles[index];
    float* start = out;
    // A row of 16 holds at most five triples, so i stops at 12 even without a −1.
    for (int i = 0; i + 2 < 16 && triangles[i] >= 0; i += 3) {
        for (const int8_t edge : {triangles[i], triangles[i + 2], triangles[i + 1]}) {
            const float* point = cut_points[edge];
            for (int f = 0; f < 6; ++f) *out++ = point[f];
        }
    }
    return int32_t(out - start);
}

}  // namespace vistrada
