// The built-in fixed 8x8 bitmap font that the GUI draw interface turns into
// its 255 font display lists.
#pragma once

#include <cstdint>

namespace vistrada {

inline constexpr int kBuiltinFontWidth = 8, kBuiltinFontHeight = 8;

// Eight bytes per glyph, row 0 is the top row, bit 7 (0x80) the leftmost
// pixel. Printable ASCII (32..126) has a glyph; every other code returns a
// blank glyph. The pointer stays valid for the life of the program.
const uint8_t* builtin_font_glyph(unsigned char code);

}  // namespace vistrada
