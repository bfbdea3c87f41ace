// The blur's arithmetic, free of GL.
//
// The blur is a Gaussian reaching `radius` pixels to each side (three
// standard deviations). Wide blurs run on a smaller copy of the picture: the
// rectangle is shrunk by a power-of-two factor (box filtered), blurred there
// along x and then along y, and drawn back enlarged with bilinear filtering.
// The shrinking and the enlarging blur a little themselves (together like a
// Gaussian of f / 2 pixels for a factor f); the Gaussian on the small copy is
// narrowed to make up for it, so the whole blur stays as wide as asked,
// whatever the factor.
//
// A one-dimensional pass is laid out for bilinear sampling: one fetch at a
// weighted point between two neighbouring texels reads both, so a reach of
// r texels needs about r / 2 fetches per side. Reaches beyond
// 2 x kMaxFetches texels space the samples `spacing` texels apart; the pass
// then reads a mipmap level whose texels are about that wide.
#pragma once

#include <array>

namespace vistrada::modules {

struct BlurKernel {
    static constexpr int kMaxFetches = 16;  // per side

    float center = 1.0f;  // weight of the fetch at the pixel itself
    int count = 0;        // fetches per side
    std::array<float, kMaxFetches> offsets{};  // texels from the pixel, increasing
    std::array<float, kMaxFetches> weights{};  // each used on both sides
    float spacing = 1.0f;  // texels between samples (1 up to the full reach)
};

// The kernel of a Gaussian reaching `reach` texels to each side; a reach
// below half a texel (or not a number) leaves the picture as it is (centre
// weight 1, no fetches). The weights add up to 1: center + 2 x the sum of
// weights.
BlurKernel make_blur_kernel(float reach);

struct BlurPlan {
    static constexpr int kMaxFactor = 8;

    int factor = 1;        // the small copy is 1 / factor of the rectangle's size
    float reach_x = 0.0f;  // the Gaussians on the small copy, in its texels
    float reach_y = 0.0f;
};

// The plan for blurs reaching `radius_x` and `radius_y` pixels: the largest
// power-of-two factor (at most kMaxFactor) not above half the smaller
// radius, and the reaches that make up for it.
BlurPlan plan_blur(float radius_x, float radius_y);

}  // namespace vistrada::modules
