/*
 * Reads the glyph rows of the built-in bitmap font through builtin_font_glyph and checks which
 * codes have ink, that letters and digits differ, and which way round the bits lie.
 */
#include "device/builtin_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>

namespace vistrada {
namespace {

bool is_blank(const uint8_t* glyph) {
    return std::all_of(glyph, glyph + kBuiltinFontHeight, [](uint8_t row) { return row == 0; });
}

// Column x counts from the left: x = 0 tests 0x80 and x = 6 tests 0x02, so x must stay within 0 to
// 7.
bool pixel(unsigned char code, int x, int y) {
    return (builtin_font_glyph(code)[y] & (0x80 >> x)) != 0;
}

std::string describe(int code) {
    return "code " + std::to_string(code) + (code >= 32 && code <= 126 ? std::string(" '") + char(code) + "'" : "");
}

TEST(BuiltinFont, OnlyPrintableAsciiOtherThanSpaceHasInk) {
    // All 256 codes are looked up, so control codes and those above 126 must also give a glyph
    // that can be read, with every row zero.
    for (int code = 0; code < 256; ++code) {
        const bool printable = code > ' ' && code <= '~';
        EXPECT_EQ(is_blank(builtin_font_glyph(static_cast<unsigned char>(code))), !printable) << describe(code);
    }
}

TEST(BuiltinFont, LettersAndDigitsAreAllDistinct) {
    std::string alphanumerics;
    for (int code = 0; code < 128; ++code) {
        if (std::isalnum(code)) alphanumerics += static_cast<char>(code);
    }
    // 26 capitals, 26 small letters and 10 digits; a wrong count would mean that the pairs below
    // are not the intended ones.
    ASSERT_EQ(alphanumerics.size(), 62u);
    for (size_t i = 0; i < alphanumerics.size(); ++i) {
        for (size_t j = i + 1; j < alphanumerics.size(); ++j) {
            const auto a = static_cast<unsigned char>(alphanumerics[i]);
            const auto b = static_cast<unsigned char>(alphanumerics[j]);
            EXPECT_NE(std::memcmp(builtin_font_glyph(a), builtin_font_glyph(b), kBuiltinFontHeight), 0)
                << "'" << alphanumerics[i] << "' and '" << alphanumerics[j] << "' look the same";
        }
    }
}

// Row 0 is the top and bit 7 the left edge: '|' is one column tall from the
// top row, '_' lies on the bottom row only, and '/' climbs to the right. A
// mirrored or upside-down table fails at least one of these.
TEST(BuiltinFont, GlyphsAreStoredTopRowFirstLeftmostPixelInBit7) {
    const uint8_t* bar = builtin_font_glyph('|');
    EXPECT_EQ(std::popcount(bar[0]), 1);
    // Only rows 0 to 6 must repeat the top row; whether the bar goes on below them is left open.
    for (int y = 1; y < 7; ++y) EXPECT_EQ(bar[y], bar[0]) << "row " << y;

    const uint8_t* underscore = builtin_font_glyph('_');
    EXPECT_NE(underscore[kBuiltinFontHeight - 1], 0);
    for (int y = 0; y < kBuiltinFontHeight - 1; ++y) EXPECT_EQ(underscore[y], 0) << "row " << y;

    EXPECT_TRUE(pixel('/', 6, 0));
    EXPECT_TRUE(pixel('/', 0, 6));
    EXPECT_FALSE(pixel('/', 0, 0));
    EXPECT_FALSE(pixel('/', 6, 6));
}

}  // namespace
}  // namespace vistrada
