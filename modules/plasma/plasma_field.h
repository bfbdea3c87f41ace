// The plasma picture, free of GL: a sum of four sine waves (two plane waves,
// one whose direction turns, one circular wave around a wandering centre)
// mapped through a palette that cycles through three colours. Every pixel is
// a pure function of the look, so a frame is the same whatever was drawn
// before it.
#pragma once

#include <array>
#include <cstdint>

namespace vistrada::modules {

using Rgba = std::array<float, 4>;

struct PlasmaLook {
    double seconds = 0.0;  // the pattern's time
    float scale = 1.0f;    // feature size: 2 makes the waves twice as wide
    float width = 640.0f;  // the rectangle's size in layout units: the pattern
    float height = 480.0f; // keeps its proportions whatever the texture size
    std::array<Rgba, 3> colors{};
};

// Layout units per radian of the waves at scale 1.
inline constexpr float kPlasmaFeatureSize = 48.0f;

// 256 RGBA entries: colour 1 at entry 0, colour 2 at one third, colour 3 at
// two thirds, blended with a cosine curve, back to colour 1 at the end.
using Palette = std::array<std::array<uint8_t, 4>, 256>;
Palette make_palette(const std::array<Rgba, 3>& colors);

// Fills width x height RGBA pixels, bottom row first, pixel centres spread
// evenly over the rectangle.
void render_plasma(const PlasmaLook& look, int width, int height, uint8_t* rgba);

}  // namespace vistrada::modules
