/*
 * Paints the demo's pictures from formulas, pixel by pixel. Colours are computed as doubles with 0
 * to 1 as the visible range and become bytes at the end. Landscapes and textures draw on hash
 * noise, lettering goes through text_mask, and halos around text come from blurring that mask.
 * Noise seeds are fixed and no state is kept, so equal arguments give equal pixels. Later drawing
 * covers or brightens earlier drawing, which is why stars are set before the moon, the buildings
 * and the planet.
 */
#include "demo/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "device/builtin_font.h"

namespace vistrada::demo {

namespace {

constexpr double kPi = 3.14159265358979323846;

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
// Clamps before the cast, so sums of light that pass 1 saturate: 1.2 gives 255, where a bare cast
// of 306 would wrap to 50.
uint8_t byte(double v) { return uint8_t(std::lround(clamp01(v) * 255)); }
double mix(double a, double b, double t) { return a + (b - a) * t; }
// The slope is zero at 0 and 1, so neighbouring noise cells meet without a crease.
double smooth(double t) { return t * t * (3 - 2 * t); }

// Repeatable hash noise in [0, 1).
double hash(int x, int y, int seed) {
    // Going through uint32_t gives negative coordinates and overflow a defined, wrapping result.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Divides 24 bits by 2^24, so 1 itself is not reached.
    return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0x1000000);
}

double value_noise(double x, double y, int seed) {
    // floor, not a plain cast, keeps cells even below zero: -0.3 falls in cell -1 with fraction
    // 0.7, while a cast would give cell 0 and a negative fraction.
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = smooth(x - ix), fy = smooth(y - iy);
    const double a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed);
    const double c = hash(ix, iy + 1, seed), d = hash(ix + 1, iy + 1, seed);
    return mix(mix(a, b, fx), mix(c, d, fx), fy);
}

// Adds layers of noise, each half as strong and twice as fine as the one before, with a seed of
// its own so the patterns do not line up. The sum stays below 1: four octaves reach at most 0.5 +
// 0.25 + 0.125 + 0.0625 = 0.9375.
double fractal(double x, double y, int seed, int octaves) {
    double sum = 0, amplitude = 0.5, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * value_noise(x * frequency, y * frequency, seed + i);
        amplitude *= 0.5;
        frequency *= 2;
    }
    return sum;
}

void set_rgb(Picture& p, int x, int y, double r, double g, double b) {
    uint8_t* px = p.at(x, y);
    px[0] = byte(r);
    px[1] = byte(g);
    px[2] = byte(b);
}

// density is the chance that a pixel becomes a star, and below is the share of the height, from
// the top, that gets them. 0.004 over 640 x 270 pixels makes about 690 stars.
void stars(Picture& p, int seed, double density, double below) {
    for (int y = 0; y < p.height * below; ++y)
        for (int x = 0; x < p.width; ++x)
            if (hash(x, y, seed) < density) {
                // Swapped coordinates and another seed make the brightness independent of the test
                // above; the same hash would always be below density here.
                const double brightness = 0.5 + 0.5 * hash(y, x, seed + 1);
                uint8_t* px = p.at(x, y);
                // Takes the maximum so a star never darkens the sky behind it.
                for (int c = 0; c < 3; ++c) px[c] = std::max(px[c], byte(brightness));
            }
}

// A soft-edged blur of one channel (for glows).
std::vector<double> blurred(const std::vector<double>& in, int width, int height, int radius) {
    // Averages along rows, then along columns. This equals averaging a whole square but reads far
    // less: 2 * 19 = 38 values per pixel for radius 9 instead of 361.
    std::vector<double> pass(in.size()), out(in.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            int count = 0;
            for (int d = -radius; d <= radius; ++d)
                if (x + d >= 0 && x + d < width) sum += in[size_t(y * width + x + d)], ++count;
            // Divides by the samples that lie inside the canvas, so the borders do not darken. The
            // pixel itself is among them, so count is at least 1 for a radius of 0 or more.
            pass[size_t(y * width + x)] = sum / count;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            int count = 0;
            for (int d = -radius; d <= radius; ++d)
                if (y + d >= 0 && y + d < height) sum += pass[size_t((y + d) * width + x)], ++count;
            out[size_t(y * width + x)] = sum / count;
        }
    return out;
}

// The text's coverage on a width x height canvas, centred.
std::vector<double> text_mask(const std::string& text, int scale, int width, int height, int y0) {
    std::vector<double> mask(size_t(width) * size_t(height));
    const int text_width = int(text.size()) * kBuiltinFontWidth * scale;
    // Negative when the text is wider than the canvas; the bounds test below then clips both ends.
    const int x0 = (width - text_width) / 2;
    for (size_t c = 0; c < text.size(); ++c) {
        // Where char is signed, codes above 127 would be passed as negative numbers without the
        // cast.
        const uint8_t* glyph = builtin_font_glyph(static_cast<unsigned char>(text[c]));
        for (int row = 0; row < kBuiltinFontHeight; ++row)
            for (int column = 0; column < kBuiltinFontWidth; ++column) {
                // The highest bit is the leftmost column. A set bit becomes a block of scale x
                // scale pixels.
                if (!(glyph[row] & (0x80 >> column))) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int x = x0 + int(c) * kBuiltinFontWidth * scale + column * scale + dx;
                        const int y = y0 + row * scale + dy;
                        if (x >= 0 && y >= 0 && x < width && y < height) mask[size_t(y * width + x)] = 1;
                    }
            }
    }
    return mask;
}

}  // namespace

Picture text_picture(const std::string& text, int scale, const uint8_t (&rgb)[3]) {
    // Leaves a margin of one font pixel on each side: text_mask centres the text horizontally, and
    // the y0 of scale passed below does the same vertically.
    const int width = int(text.size()) * kBuiltinFontWidth * scale + 2 * scale;
    const int height = kBuiltinFontHeight * scale + 2 * scale;
    const auto mask = text_mask(text, scale, width, height, scale);
    Picture p(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.at(x, y);
            // Transparent pixels get the colour too, so smoothing at the glyph edges does not
            // blend in black.
            px[0] = rgb[0];
            px[1] = rgb[1];
            px[2] = rgb[2];
            px[3] = byte(mask[size_t(y * width + x)]);
        }
    return p;
}

Picture title_picture() {
    const int width = 512, height = 128, scale = 7;
    const auto mask = text_mask("halcyra", scale, width, height, (height - 8 * scale) / 2);
    const auto glow = blurred(mask, width, height, 9);
    Picture p(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double core = mask[size_t(y * width + x)];
            // Thin strokes blur to low values, so the glow is amplified and then capped at 1.
            const double halo = std::min(1.0, glow[size_t(y * width + x)] * 2.2);
            const double v = double(y) / height;
            uint8_t* px = p.at(x, y);
            // The halo runs from (0.55, 0.6, 1) at the top to about (0.95, 0.3, 1) at the bottom,
            // while the letters are nearly white.
            px[0] = byte(mix(0.55 + 0.4 * v, 1.0, core));
            px[1] = byte(mix(0.3 + 0.3 * (1 - v), 0.97, core));
            px[2] = byte(mix(1.0, 1.0, core));
            px[3] = byte(std::max(core, halo * 0.85));
        }
    return p;
}

Picture sunset_picture() {
    Picture p(640, 480, 3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const double v = y / 480.0;
            // Sky: violet above to orange at the horizon, a sun low in it.
            double r = mix(0.25, 1.0, v * 1.6), g = mix(0.1, 0.55, v * 1.4), b = mix(0.45, 0.25, v);
            const double sun = std::hypot(x - 400.0, y - 250.0);
            // Full strength within 46 pixels, then a drop to 0.6 that fades with distance; the
            // step is what gives the sun a visible edge.
            const double disc = sun < 46 ? 1.0 : std::exp(-(sun - 46) / 40.0) * 0.6;
            r += disc * 0.6;
            g += disc * 0.45;
            b += disc * 0.1;
            // Four ridges, nearer ones darker.
            for (int ridge = 0; ridge < 4; ++ridge) {
                const double base = 250 + ridge * 55;
                // y grows downwards, so the noise lifts the ridge above its base, by 87 pixels at
                // most. The noise scale shrinks from 180 to 105 pixels, which makes nearer ridges
                // more jagged.
                const double top = base - 90 * fractal(x / (180.0 - ridge * 25), ridge * 3.7, 11 + ridge, 5);
                // No break here: ridges run from far to near, and the last one that covers the
                // pixel must win.
                if (y > top) {
                    const double shade = 0.55 - ridge * 0.14;
                    r = 0.35 * shade + 0.08;
                    g = 0.15 * shade + 0.03;
                    b = 0.4 * shade + 0.08;
                }
            }
            set_rgb(p, x, y, r, g, b);
        }
    return p;
}

Picture night_sea_picture() {
    Picture p(640, 480, 3);
    const double horizon = 270;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (y < horizon) {
                const double v = y / horizon;
                set_rgb(p, x, y, 0.02 + 0.05 * v, 0.03 + 0.1 * v, 0.12 + 0.25 * v);
            } else {
                // 0 at the horizon and nearly 1 at the bottom. It stretches the waves from 12 x 3
                // pixels to about 72 x 13, which gives the water its perspective.
                const double depth = (y - horizon) / (480 - horizon);
                const double wave = fractal(x / (12.0 + 60 * depth), y / (3.0 + 10 * depth), 5, 4);
                // The moon's path on the water.
                const double path = std::exp(-std::pow((x - 320) / (30 + 120 * depth), 2)) * (wave > 0.5 ? 1 : 0.3);
                // The bright path widens from 30 to about 150 pixels towards the viewer; where the
                // wave noise is 0.5 or less it keeps 0.3 of its light, which breaks it into
                // glints.
                set_rgb(p, x, y, 0.02 + 0.6 * path, 0.06 + 0.1 * wave + 0.6 * path, 0.18 + 0.2 * wave + 0.55 * path);
            }
        }
    // The height fraction ends the stars at the horizon, off the water.
    stars(p, 3, 0.004, horizon / 480.0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const double d = std::hypot(x - 320.0, y - 110.0);
            if (d < 34) set_rgb(p, x, y, 0.95, 0.95, 0.88 - 0.1 * fractal(x / 9.0, y / 9.0, 9, 3));
            else if (d < 90) {
                uint8_t* px = p.at(x, y);
                const double halo = std::exp(-(d - 34) / 20.0) * 0.35;
                // Adds to the pixel already there, so sky and stars show through the halo. At 90
                // pixels about 0.02 is left, so the cut-off hardly shows.
                for (int c = 0; c < 3; ++c) px[c] = byte(px[c] / 255.0 + halo);
            }
        }
    return p;
}

Picture skyline_picture() {
    Picture p(640, 480, 3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const double v = y / 480.0;
            set_rgb(p, x, y, 0.12 + 0.3 * v, 0.02 + 0.06 * v, 0.2 + 0.15 * v);
        }
    stars(p, 21, 0.002, 0.5);
    int x = 0, building = 0;
    // Each building moves x on by at least 30, so the loop ends; the last one is clipped at the
    // right edge.
    while (x < 640) {
        const int width = 30 + int(hash(building, 1, 7) * 50);
        const int top = 160 + int(hash(building, 2, 7) * 200);
        for (int bx = x; bx < std::min(640, x + width); ++bx)
            for (int y = top; y < 480; ++y) {
                // In each 8 x 12 cell, columns 3 to 7 and rows 5 to 11 are window. The last two
                // tests keep the building's sides solid.
                const bool window = (bx - x) % 8 > 2 && (y - top) % 12 > 4 && bx - x > 3 && x + width - bx > 3;
                // Dividing by the cell size lets a block of pixels share one choice instead of
                // speckling; about 45% come out lit.
                const bool lit = window && hash(bx / 8, y / 12, building) > 0.55;
                if (lit) set_rgb(p, bx, y, 1.0, 0.85, 0.45);
                else set_rgb(p, bx, y, 0.04, 0.03, 0.08 + 0.04 * (building % 3));
            }
        // Leaves a gap of 0 to 5 pixels where the sky shows through.
        x += width + int(hash(building, 3, 7) * 6);
        ++building;
    }
    return p;
}

Picture planet_picture() {
    Picture p(512, 512, 3);
    stars(p, 41, 0.003, 1.0);
    const double cx = 256, cy = 256, radius = 170;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const double dx = (x - cx) / radius, dy = (y - cy) / radius;
            const double d2 = dx * dx + dy * dy;
            // The ring, tilted, behind and in front of the planet.
            const double rx = dx * std::cos(0.35) + dy * std::sin(0.35);
            // After the rotation, stretching this axis by 4.2 makes a circle in (rx, ry) appear as
            // a flat, tilted ellipse. Distances are in planet radii.
            const double ry = (-dx * std::sin(0.35) + dy * std::cos(0.35)) * 4.2;
            const double ring = std::hypot(rx, ry);
            // The fmod cuts the ring into bands 1/23 of a radius apart, with the first quarter of
            // each left empty.
            const bool on_ring = ring > 1.35 && ring < 1.85 && std::fmod(ring * 23, 1.0) > 0.25;
            if (d2 < 1) {
                // Height of the unit sphere above this pixel, so (dx, dy, z) is the surface
                // normal. The next line weighs it against a light from the upper left and front,
                // with 0.15 as base light.
                const double z = std::sqrt(1 - d2);
                const double light = clamp01(0.15 + 0.95 * (-dx * 0.55 - dy * 0.45 + z * 0.7));
                const double band = 0.5 + 0.5 * std::sin(dy * 14 + 2 * fractal(dx * 3, dy * 9, 77, 4));
                // The half with positive ry, lower on the screen, passes in front. The other half
                // is hidden because the planet's branch is tested before the bare ring's.
                const bool in_front = on_ring && ry > 0;
                if (in_front) set_rgb(p, x, y, 0.85 * light + 0.1, 0.75 * light + 0.1, 0.6 * light + 0.1);
                else set_rgb(p, x, y, light * mix(0.85, 0.55, band), light * mix(0.5, 0.35, band), light * mix(0.3, 0.55, band));
            } else if (on_ring) {
                set_rgb(p, x, y, 0.7, 0.62, 0.5);
            } else if (d2 < 1.12) {
                uint8_t* px = p.at(x, y);
                // Fades from 0.5 at the planet's rim to 0 at d2 = 1.12, about 10 pixels out, on
                // top of any stars.
                const double atmosphere = (1.12 - d2) / 0.12 * 0.5;
                px[0] = byte(px[0] / 255.0 + atmosphere * 0.3);
                px[1] = byte(px[1] / 255.0 + atmosphere * 0.5);
                px[2] = byte(px[2] / 255.0 + atmosphere);
            }
        }
    return p;
}

Picture ring_picture() {
    Picture p(256, 256, 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The centre lies between pixels 127 and 128, which keeps the picture symmetric.
            const double d = std::hypot(x - 127.5, y - 127.5) / 128.0;
            const double ring = std::exp(-std::pow((d - 0.7) / 0.07, 2));
            const double core = std::exp(-std::pow(d / 0.25, 2)) * 0.5;
            uint8_t* px = p.at(x, y);
            px[0] = byte(0.7 + 0.3 * ring);
            px[1] = byte(0.85 * ring + 0.5 * core + 0.1);
            px[2] = 255;
            // Both terms are practically 0 at the borders, so the square outline of the picture
            // stays invisible.
            px[3] = byte(std::max(ring, core));
        }
    return p;
}

Picture grid_picture() {
    Picture p(256, 256, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Distance to the nearest grid line as a share of the cell: x = 30 gives min(30, 2) /
            // 32 = 0.0625, and mid-cell gives 0.5.
            const double gx = std::min(x % 32, 32 - x % 32) / 32.0;
            const double gy = std::min(y % 32, 32 - y % 32) / 32.0;
            const double line = std::exp(-std::min(gx, gy) * 40);
            set_rgb(p, x, y, 0.05 + 0.9 * line * (x / 256.0), 0.02 + 0.3 * line, 0.12 + 0.85 * line * (1 - y / 256.0));
        }
    return p;
}

Picture tunnel_frame(int frame, int frames, int width, int height) {
    Picture p(width, height, 3);
    // frames must not be 0. Frame numbers run from 0 to frames - 1, so phase stops short of 1,
    // which would repeat frame 0.
    const double phase = double(frame) / frames;  // one loop of the pattern
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both axes are divided by the height, so rings stay round at any aspect ratio.
            const double dx = (x - width * 0.5) / height, dy = (y - height * 0.5) / height;
            // The lower limit prevents a division by zero at the exact centre.
            const double distance = std::max(std::hypot(dx, dy), 1e-3);
            const double depth = 0.35 / distance + phase * 4;    // four rings pass per loop
            const double angle = std::atan2(dy, dx) / kPi + phase;  // and it turns half a turn
            // The high power narrows the cosine's broad waves into thin bright rings; the spokes
            // are sharpened the same way.
            const double rings = std::pow(0.5 + 0.5 * std::cos(depth * 2 * kPi), 6);
            const double spokes = std::pow(0.5 + 0.5 * std::cos(angle * 8 * kPi), 12);
            // Darkens the middle, where rings crowd closer than pixels can show; full light starts
            // at a distance of about 0.45.
            const double fog = std::min(1.0, distance * 2.2);
            const double light = (rings + 0.6 * spokes) * fog;
            // Colours turn with depth once per loop as well.
            const double hue = depth * kPi / 2;
            set_rgb(p, x, y, light * (0.6 + 0.4 * std::sin(hue)), light * 0.35, light * (0.8 + 0.2 * std::cos(hue)));
        }
    return p;
}

Picture credits_picture() {
    const int width = 512, height = 256;
    struct Line {
        const char* text;
        int scale;
        int y;
    };
    const Line lines[] = {{"halcyra", 5, 20}, {"music, code, pictures:", 2, 100}, {"the vistrada team", 3, 124},
                          {"made with vistrada", 2, 180}, {"thanks for watching", 2, 210}};
    std::vector<double> mask(size_t(width) * height);
    for (const Line& line : lines) {
        const auto one = text_mask(line.text, line.scale, width, height, line.y);
        // text_mask returns a full canvas for one line; the maximum merges them without passing 1.
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = std::max(mask[i], one[i]);
    }
    const auto glow = blurred(mask, width, height, 4);
    Picture p(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double core = mask[size_t(y * width + x)];
            uint8_t* px = p.at(x, y);
            px[0] = byte(mix(0.6, 1.0, core));
            px[1] = byte(mix(0.8, 1.0, core));
            px[2] = 255;
            // The glow is held to 0.6 opacity, so the solid letters stand out from it.
            px[3] = byte(std::max(core, std::min(1.0, glow[size_t(y * width + x)] * 2) * 0.6));
        }
    return p;
}

}  // namespace vistrada::demo
