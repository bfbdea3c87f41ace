// Reading pixels of a frame read back top row first, addressed with y up as
// in layout and GL window coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

namespace vistrada::testing {

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
        return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
};

struct Frame {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;

    Rgb at(int x, int y_up) const {
        const size_t i = (size_t(height - 1 - y_up) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kBlack{0, 0, 0};

}  // namespace vistrada::testing
