// KyrEffectDrawApi: the graphics calls effect states draw with.
//
// Effects draw in the state the renderer has set up (arrays, matrices,
// render states), straight into the graphics library. The scene core knows
// no graphics library, so the renderer of the host installs this interface
// over its own; without one, effects draw nothing.
#pragma once

#include <cstdint>

namespace vistrada {

class KyrEffectDrawApi {
public:
    // The primitive kinds, numbered as the graphics library numbers them.
    static constexpr uint32_t kPoints = 0;
    static constexpr uint32_t kLineLoop = 2;
    static constexpr uint32_t kLineStrip = 3;
    static constexpr uint32_t kTriangles = 4;
    static constexpr uint32_t kTriangleStrip = 5;

    virtual ~KyrEffectDrawApi() = default;
    // Draws `count` unsigned 32-bit indices of the bound index buffer (at
    // `indices` as an offset) or of client memory (at `indices`).
    virtual void DrawElements(uint32_t mode, int32_t count, const void* indices) = 0;

    static void Install(KyrEffectDrawApi* api);
    static KyrEffectDrawApi* Get();
};

}  // namespace vistrada
