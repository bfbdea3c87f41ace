// KyrEffectDrawCounter: a graphics interface that draws nothing and counts
// what effects hand it: vertices, triangles (quads count two) and line
// segments. The tools report the geometry effects generate with it.
#pragma once

#include "scene/effects/kyr_effect_draw_api.h"

namespace vistrada {

struct KyrGeneratedGeometry {
    int64_t vertices = 0;
    int64_t triangles = 0;
    int64_t lines = 0;
    int64_t points = 0;
};

class KyrEffectDrawCounter : public KyrEffectDrawApi {
public:
    void DrawElements(uint32_t mode, int32_t count, const void* indices) override;
    void DrawInterleaved(uint32_t format, uint32_t mode, const float* vertices, int32_t count) override;
    void Begin(uint32_t mode) override;
    void End() override;
    void Vertex3f(float x, float y, float z) override;

    const KyrGeneratedGeometry& Counted() const { return counted_; }
    void Reset() { counted_ = {}; }

    // What `count` vertices of the primitive `mode` make.
    static KyrGeneratedGeometry Primitives(uint32_t mode, int64_t count);

private:
    void Add(uint32_t mode, int64_t count);

    KyrGeneratedGeometry counted_;
    uint32_t begun_mode_ = 0;
    int64_t begun_vertices_ = 0;
};

// Installs a counter for its lifetime, and the interface before it again
// afterwards.
class KyrScopedDrawCounter {
public:
    KyrScopedDrawCounter() : previous_(KyrEffectDrawApi::Get()) { KyrEffectDrawApi::Install(&counter_); }
    ~KyrScopedDrawCounter() { KyrEffectDrawApi::Install(previous_); }
    KyrScopedDrawCounter(const KyrScopedDrawCounter&) = delete;
    KyrScopedDrawCounter& operator=(const KyrScopedDrawCounter&) = delete;

    KyrEffectDrawCounter& Counter() { return counter_; }

private:
    KyrEffectDrawCounter counter_;
    KyrEffectDrawApi* previous_;
};

class KyrEffectState;

// What the effect generates when drawn now, counted without drawing.
KyrGeneratedGeometry CountGeneratedGeometry(KyrEffectState& effect);

}  // namespace vistrada
