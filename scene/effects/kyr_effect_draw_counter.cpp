/*
 * Turns draw calls into running totals: indexed and interleaved calls carry their own count, while
 * Begin, Vertex3f and End tally one vertex at a time, and both ways meet in Add. Add converts a
 * count through Primitives and accumulates it until Reset. CountGeneratedGeometry puts a counter
 * in place of the current interface, draws the effect and reads the totals.
 */
#include "scene/effects/kyr_effect_draw_counter.h"

#include <algorithm>

#include "scene/effects/kyr_effect_state.h"

namespace vistrada {

KyrGeneratedGeometry KyrEffectDrawCounter::Primitives(uint32_t mode, int64_t count) {
    KyrGeneratedGeometry g;
    g.vertices = std::max<int64_t>(count, 0);
    switch (mode) {
        case kPoints: g.points = g.vertices; break;
        case kLines: g.lines = g.vertices / 2; break;
        case kLineStrip: g.lines = std::max<int64_t>(g.vertices - 1, 0); break;
        case kLineLoop: g.lines = g.vertices >= 2 ? g.vertices : 0; break;
        case kTriangles: g.triangles = g.vertices / 3; break;
        case kTriangleStrip: g.triangles = std::max<int64_t>(g.vertices - 2, 0); break;
        // Dividing first drops an incomplete quad: 7 vertices give 7 / 4 * 2 = 2 triangles, where
        // 7 * 2 / 4 would give 3.
        case kQuads: g.triangles = g.vertices / 4 * 2; break;
        default: break;
    }
    return g;
}

void KyrEffectDrawCounter::Add(uint32_t mode, int64_t count) {
    const KyrGeneratedGeometry g = Primitives(mode, count);
    counted_.vertices += g.vertices;
    counted_.triangles += g.triangles;
    counted_.lines += g.lines;
    counted_.points += g.points;
}

void KyrEffectDrawCounter::DrawElements(uint32_t mode, int32_t count, const void*) { Add(mode, count); }

void KyrEffectDrawCounter::DrawInterleaved(uint32_t, uint32_t mode, const float* vertices, int32_t count) {
    if (vertices) Add(mode, count);
}

void KyrEffectDrawCounter::Begin(uint32_t mode) {
    begun_mode_ = mode;
    begun_vertices_ = 0;
}

void KyrEffectDrawCounter::End() { Add(begun_mode_, begun_vertices_); }

void KyrEffectDrawCounter::Vertex3f(float, float, float) { ++begun_vertices_; }

KyrGeneratedGeometry CountGeneratedGeometry(KyrEffectState& effect) {
    KyrScopedDrawCounter scoped;
    effect.DrawEffect();
    // The totals are copied out before the scope ends and the previous interface returns.
    return scoped.Counter().Counted();
}

}  // namespace vistrada
