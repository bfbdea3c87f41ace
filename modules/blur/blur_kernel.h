// The one-dimensional Gaussian the blur applies along x and then along y,
// free of GL. The kernel reaches `radius` pixels to each side (three
// standard deviations) and is laid out for bilinear sampling: one fetch at
// a weighted point between two neighbouring texels reads both, so a radius
// of r pixels needs about r / 2 fetches per side. Radii beyond
// 2 x kMaxFetches pixels space the samples `spacing` texels apart; the blur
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
    float spacing = 1.0f;  // texels between samples (1 up to the full radius)
};

// The kernel for a radius in pixels; a radius below half a pixel (or not a
// number) leaves the picture as it is (centre weight 1, no fetches).
// The weights add up to 1: center + 2 x the sum of weights.
BlurKernel make_blur_kernel(float radius);

}  // namespace vistrada::modules
