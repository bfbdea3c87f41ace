/*
 * Computes the plasma in two stages: make_palette() turns three colours into byte entries, then
 * render_plasma() sums four waves for each pixel and uses the sum as a position in that palette.
 * Terms that depend on the column or the row alone are worked out once beforehand, which leaves
 * one sine and one square root per pixel. Time enters through phases already reduced in double
 * precision.
 */
#include "modules/plasma/plasma_field.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vistrada::modules {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A phase reduced to one turn in double precision, so that late times keep
// the float sines exact.
float phase(double radians) { return float(std::fmod(radians, kTwoPi)); }

uint8_t to_byte(float value) {
    if (!(value > 0.0f)) return 0;  // also NaN
    if (value >= 1.0f) return 255;
    // Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The limits are handled above because
    // converting a float outside the byte's range is undefined.
    return uint8_t(value * 255.0f + 0.5f);
}

}  // namespace

Palette make_palette(const std::array<Rgba, 3>& colors) {
    Palette palette{};
    for (int entry = 0; entry < 256; ++entry) {
        // Entry 128 lies at 1.5: from is 1 and blend 0.5, halfway between colours 2 and 3. Entry
        // 255 lies at about 2.99, where the % 3 below leads back to colour 1.
        const float position = float(entry) * 3.0f / 256.0f;
        const int from = std::min(int(position), 2);
        const float blend = (1.0f - std::cos((position - float(from)) * std::numbers::pi_v<float>)) * 0.5f;
        const Rgba& a = colors[size_t(from)];
        const Rgba& b = colors[size_t((from + 1) % 3)];
        for (size_t c = 0; c < 4; ++c) palette[size_t(entry)][c] = to_byte(a[c] + (b[c] - a[c]) * blend);
    }
    return palette;
}

void render_plasma(const PlasmaLook& look, int width, int height, uint8_t* rgba) {
    if (width < 1 || height < 1 || !rgba) return;
    const Palette palette = make_palette(look.colors);
    const double s = std::isfinite(look.seconds) ? look.seconds : 0.0;
    // The sign of the scale is dropped, and the lower limit keeps a scale of 0 from dividing by
    // zero below.
    const float feature = kPlasmaFeatureSize * std::max(std::fabs(look.scale), 1e-3f);

    // Pattern coordinates of the pixel centres, in radians at the scale.
    const auto columns = static_cast<size_t>(width);
    const auto rows = static_cast<size_t>(height);
    std::vector<float> xs(columns), ys(rows);
    for (int i = 0; i < width; ++i) xs[size_t(i)] = ((float(i) + 0.5f) / float(width) - 0.5f) * look.width / feature;
    for (int j = 0; j < height; ++j) ys[size_t(j)] = ((float(j) + 0.5f) / float(height) - 0.5f) * look.height / feature;

    // Wave 3 runs along a turning direction (a, b): sin(a x + b y + p)
    // splits into column and row factors.
    const float turn = phase(s * 0.23);
    // Taking cosine and sine of one angle keeps the length of (a, b) at 1.7, so the wave turns
    // without changing its width.
    const float a = 1.7f * std::cos(turn);
    const float b = 1.7f * std::sin(turn);
    const float p1 = phase(s * 1.1), p2 = phase(-s * 0.9), p3 = phase(s * 0.6), p4 = phase(s * 1.7);
    // Wave 4's centre wanders over a Lissajous path.
    const float cx = 2.2f * std::sin(phase(s * 0.31));
    const float cy = 1.7f * std::cos(phase(s * 0.37));
    // One trip through the palette takes 1 / 0.07, about 14.3 pattern seconds. Negative times give
    // a negative cycle, which the floor below folds back.
    const float cycle = float(std::fmod(s * 0.07, 1.0));

    std::vector<float> column_wave(columns), column_sin(columns), column_cos(columns), column_dx2(columns);
    for (int i = 0; i < width; ++i) {
        const float x = xs[size_t(i)];
        column_wave[size_t(i)] = std::sin(x + p1);
        column_sin[size_t(i)] = std::sin(a * x + p3);
        column_cos[size_t(i)] = std::cos(a * x + p3);
        column_dx2[size_t(i)] = (x - cx) * (x - cx);
    }
    for (int j = 0; j < height; ++j) {
        const float y = ys[size_t(j)];
        const float row_wave = std::sin(1.3f * y + p2);
        const float row_sin = std::sin(b * y);
        const float row_cos = std::cos(b * y);
        const float dy2 = (y - cy) * (y - cy);
        uint8_t* out = rgba + size_t(j) * size_t(width) * 4;
        for (int i = 0; i < width; ++i) {
            const size_t k = size_t(i);
            const float turning = column_sin[k] * row_cos + column_cos[k] * row_sin;
            const float circle = std::sin(std::sqrt(column_dx2[k] + dy2) * 1.9f - p4);
            const float v = (column_wave[k] + row_wave + turning + circle) * 0.25f;  // -1..1
            float position = v * 0.5f + 0.5f + cycle;
            // Wraps into one palette turn: v = 1 with cycle 0.5 gives 1.5, then 0.5, entry 128. A
            // tiny negative position can round to exactly 1.0 here; the mask then turns 256 into
            // entry 0.
            position -= std::floor(position);
            const auto& colour = palette[size_t(int(position * 256.0f)) & 255];
            std::copy(colour.begin(), colour.end(), out + k * 4);
        }
    }
}

}  // namespace vistrada::modules
