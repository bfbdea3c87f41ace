// The image decoders and the power-of-two rescale, without a GL context:
// pixels the tests wrote themselves, the shared PngSuite / libjpeg-turbo /
// JPEG 2000 conformance files, and hostile data.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <openjpeg.h>
#include <zlib.h>

#include <map>
#include <set>

#include "effects/decoded_image.h"
#include "effects/image_resample.h"
#include "effects/jpg_decoder.h"
#include "effects/png_decoder.h"
#include "tests/support/image_files.h"
#include "tests/support/temp_dir.h"

namespace vistrada {
namespace {

using testing::PngPicture;

// decode_png takes the data that follows the 8-byte signature, so this skips it without comparing
// it. A file shorter than that returns false and leaves image and error as they were.
bool decode_png_file(const std::vector<uint8_t>& file, DecodedImage& image, std::string& error) {
    if (file.size() < 8) return false;
    return decode_png(file.data() + 8, file.size() - 8, image, error);
}

// Passes on an empty string when there is no data folder; otherwise the result would be a path
// from the root, such as "/png". Tests call REQUIRE_TESTDATA first.
std::string testdata(const std::string& relative) {
    const std::string dir = testing::testdata_dir();
    return dir.empty() ? std::string() : dir + "/" + relative;
}

// A macro because ASSERT_FALSE returns from the function it stands in: inside a helper it would
// leave the helper and let the test run on. Missing data fails the test; it does not skip it.
#define REQUIRE_TESTDATA() ASSERT_FALSE(testing::testdata_dir().empty()) << "no tests/data"

// ---- Power-of-two sizes and resample_image ------------------------------------

TEST(PowerOfTwo, RoundsDownOnlyBelowTwoThirds) {
    // The table fits a bound of twice the truncated third of the upper power. For 1024 that is 2 x
    // 341 = 682, so 682 falls to 512 and 683 rises to 1024. For 8 it is 2 x 2 = 4, so 5 rises to 8
    // although 5/8 is below two thirds; for 16 it is 10, so 10 falls to 8.
    const std::pair<uint32_t, uint32_t> cases[] = {{640, 512}, {480, 512}, {700, 1024}, {320, 256}, {5, 8},
                                                   {3, 4},     {1, 1},     {2, 2},      {256, 256}, {682, 512},
                                                   {683, 1024}, {6, 8},    {12, 16},    {10, 8},    {11, 16}};
    for (auto [a, p] : cases) EXPECT_EQ(power_of_two_size(a), p) << a;
}

TEST(ResampleImage, EachPassLosesOneLevelOfFullIntensity) {
    // Both passes weigh with 0xFFFF in all: 255 x 0xFFFF >> 16 = 254 after
    // the horizontal pass, 254 x 0xFFFF >> 16 = 253 after the vertical one.
    const std::vector<uint8_t> white(3 * 3, 255);
    std::vector<uint8_t> out(4 * 4, 0);
    // The first argument counts bits per pixel, 8 for one channel and 24 for RGB, unlike
    // DecodedImage, which counts bytes.
    resample_image(8, white.data(), 3, 3, out.data(), 4, 4);
    for (uint8_t v : out) EXPECT_EQ(v, 253);
    const std::vector<uint8_t> black(3 * 3, 0);
    // out still holds 253 from the white picture, so the zeros also show that every destination
    // pixel is written.
    resample_image(8, black.data(), 3, 3, out.data(), 4, 4);
    for (uint8_t v : out) EXPECT_EQ(v, 0);
}

TEST(ResampleImage, SixteenSixteenArithmeticAlongARow) {
    // 3 x 2 to 4 x 2, both rows 0, 100, 200. sx = ((3 << 16) - 0x10000) / 3 =
    // 43690, so fx = 0, 43690, 87380, 131070; sy = 0x10000 puts each row on a
    // source row with weight 0. Column 2: c = 1, wx = 21844:
    // (100 x 43691 + 200 x 21844) >> 16 = 133, then 133 x 0xFFFF >> 16 = 132.
    const uint8_t source[6] = {0, 100, 200, 0, 100, 200};
    uint8_t out[8] = {};
    resample_image(8, source, 3, 2, out, 4, 2);
    // Column 1 blends 0 and 100: 100 x 43690 >> 16 = 66, and the vertical pass leaves 65. Column 3
    // gives (100 x 1 + 200 x 65534) >> 16 = 199, then 198.
    EXPECT_EQ((std::vector<uint8_t>(out, out + 8)), (std::vector<uint8_t>{0, 65, 132, 198, 0, 65, 132, 198}))
        << "the last column stops short of the last source pixel (fx = 131070, not 131072)";
}

TEST(ResampleImage, ChannelsStayApartAndRowsBlend) {
    // 2 x 3 RGB (rows bottom first: 10 20 30, 40 50 60, 70 80 90, both
    // columns alike) to 2 x 4. sy = 43690: rows r = 0, 0, 1, 1 with
    // wy = 0, 43690, 21844, 65534. Channel 0, row 1: tops 9 and 39,
    // (9 x 21845 + 39 x 43690) >> 16 = 28.
    const uint8_t source[18] = {10, 20, 30, 10, 20, 30, 40, 50, 60, 40, 50, 60, 70, 80, 90, 70, 80, 90};
    uint8_t out[24] = {};
    resample_image(24, source, 2, 3, out, 2, 4);
    // The horizontal pass turns 10, 40 and 70 into 9, 39 and 69. Row 0 then gives 8, row 2 (39 x
    // 43691 + 69 x 21844) >> 16 = 48 and row 3 (39 x 1 + 69 x 65534) >> 16 = 68, hence steps of
    // 20. The other channels start 10 and 20 higher and stay so.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(out[(j * 2 + i) * 3 + c], 8 + 10 * c + 20 * j) << "row " << j << " channel " << c;
}

TEST(ResampleImage, OnePixelWideDestinationSamplesTheFirstColumn) {
    // 1 x 3 to 1 x 4: the width step would divide by zero (destination
    // width - 1 = 0); the one column is sampled. Rows as above: 200, 100, 50
    // give 198, (199 x 21845 + 99 x 43690) >> 16 = 132, 82, 49.
    const uint8_t source[3] = {200, 100, 50};
    uint8_t out[4] = {};
    resample_image(8, source, 1, 3, out, 1, 4);
    // The last row does not drop to 48: 99 x 1 + 49 x 65534 = 3211265, just one above 49 x 65536.
    EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>{198, 132, 82, 49}));
}

TEST(ResampleImage, OtherPixelSizesAreLeftAlone) {
    const uint8_t source[12] = {};
    uint8_t out[16];
    // The sevens mark untouched bytes. At 16 and 48 bits per pixel the function must return
    // without writing, so a caller cannot count on the destination being filled.
    std::fill(std::begin(out), std::end(out), 7);
    resample_image(16, source, 3, 2, out, 4, 2);
    resample_image(48, source, 2, 1, out, 2, 2);
    for (uint8_t v : out) EXPECT_EQ(v, 7);
}

TEST(RescaleToPowerOfTwo, KeepsPowerOfTwoImagesAndWideSamples) {
    DecodedImage image;
    image.width = 256;
    image.height = 256;
    image.bytes_per_pixel = 3;
    image.pixels.assign(256 * 256 * 3, 255);
    // Both are outputs: rescale_to_power_of_two reports the final size here, whether or not it
    // resampled.
    uint32_t tw = 0, th = 0;
    rescale_to_power_of_two(image, tw, th);
    EXPECT_EQ(tw, 256u);
    EXPECT_EQ(th, 256u);
    EXPECT_EQ(image.pixels[0], 255) << "not resampled, so no loss";

    DecodedImage wide;
    wide.width = 5;
    wide.height = 3;
    // Six bytes per pixel is 16-bit RGB, which resample_image does not handle. The image must keep
    // its 5 x 3 size and 90 bytes, and the reported size must be the real one, not a power of two.
    wide.bytes_per_pixel = 6;
    wide.pixels.assign(5 * 3 * 6, 1);
    rescale_to_power_of_two(wide, tw, th);
    EXPECT_EQ(tw, 5u);
    EXPECT_EQ(th, 3u);
    EXPECT_EQ(wide.pixels.size(), 90u);

    DecodedImage rgb;
    rgb.width = 640;
    rgb.height = 480;
    rgb.bytes_per_pixel = 3;
    rgb.pixels.assign(640 * 480 * 3, 128);
    // One side shrinks and the other grows in the same call: 640 goes to 512 and 480 also to 512.
    // The pixel buffer must be replaced by one of the new size.
    rescale_to_power_of_two(rgb, tw, th);
    EXPECT_EQ(tw, 512u);
    EXPECT_EQ(th, 512u);
    EXPECT_EQ(rgb.pixels.size(), 512u * 512u * 3u);
}

// ---- PNG: pixels the test chose ---------------------------------------------------

struct PngCase {
    const char* name;
    // PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
    int colour_type;
    int bit_depth;
    bool interlaced;
    // Bytes, not bits, after decoding. Grey counts as three channels here because the decoder
    // widens it to RGB, so 16-bit grey gives 6.
    uint32_t expected_bpp;
};

// Samples for a 5 x 3 image: every value range exercised.
PngPicture make_picture(const PngCase& c) {
    PngPicture picture;
    picture.width = 5;
    picture.height = 3;
    picture.colour_type = c.colour_type;
    picture.bit_depth = c.bit_depth;
    picture.interlaced = c.interlaced;
    // Samples per pixel as stored in the file; grey and palette pictures have one, whatever they
    // expand to later.
    const int channels = c.colour_type == 2 ? 3 : c.colour_type == 4 ? 2 : c.colour_type == 6 ? 4 : 1;
    // The palette below has four entries, so indexes stay under 4 even at 8 bits, where a larger
    // index would have no colour.
    const uint32_t limit = c.colour_type == 3 ? 4u : (1u << c.bit_depth);
    // The product wraps modulo 2^32 and the shift drops its lowest seven bits, which scatters the
    // values. Sample 1 is 2654435761 >> 7 = 20737779, which leaves 243 at 8 bits.
    for (uint32_t i = 0; i < picture.width * picture.height * uint32_t(channels); ++i)
        picture.samples.push_back(uint16_t((i * 2654435761u >> 7) % limit));
    if (c.colour_type == 3) picture.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    return picture;
}

// What the importer must make of one sample of a grey image of that depth.
uint16_t widened(uint16_t v, int bit_depth) {
    // The factors map the highest value of a depth to 255: 3 x 85 at two bits and 15 x 17 at four.
    // Samples of 8 and 16 bits pass unchanged.
    switch (bit_depth) {
    case 1: return v ? 255 : 0;
    case 2: return uint16_t(v * 85);
    case 4: return uint16_t(v * 17);
    default: return v;
    }
}

TEST(PngDecoder, EveryColourTypeAndDepthDecodesToTheWrittenPixels) {
    const PngCase cases[] = {
        {"grey 1", 0, 1, false, 3},  {"grey 2", 0, 2, false, 3},    {"grey 4", 0, 4, true, 3},
        {"grey 8", 0, 8, false, 3},  {"grey 16", 0, 16, true, 6},    {"RGB 8", 2, 8, true, 3},
        {"RGB 16", 2, 16, false, 6}, {"palette 2", 3, 2, true, 3},   {"palette 8", 3, 8, false, 3},
        {"GA 8", 4, 8, false, 4},    {"GA 16", 4, 16, true, 8},      {"RGBA 8", 6, 8, true, 4},
        {"RGBA 16", 6, 16, false, 8},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PngPicture picture = make_picture(c);
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(decode_png_file(testing::encode_png(picture), image, error)) << error;
        EXPECT_EQ(image.width, 5u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_EQ(image.bytes_per_pixel, c.expected_bpp);
        // Depth and colour type describe the file, not the decoded pixels: a 2-bit palette picture
        // reports 2 and 3 although its pixels are 8-bit RGB.
        EXPECT_EQ(image.bit_depth, c.bit_depth);
        EXPECT_EQ(image.colour_type, c.colour_type);
        // Expected bytes, top row first, then turned bottom row first.
        std::vector<uint8_t> expected;
        const int channels = c.colour_type == 2 ? 3 : c.colour_type == 4 ? 2 : c.colour_type == 6 ? 4 : 1;
        auto put = [&](uint16_t v) {
            // 16-bit samples are expected with the high byte first, as PNG stores them: 0x1234
            // becomes 0x12, 0x34.
            if (c.bit_depth == 16) expected.push_back(uint8_t(v >> 8));
            expected.push_back(uint8_t(v));
        };
        for (size_t p = 0; p < 15; ++p) {
            const uint16_t* s = picture.samples.data() + p * size_t(channels);
            if (c.colour_type == 3) {
                // Palette colours are bytes whatever the depth, which here is the size of the
                // index, so they bypass put.
                for (int k = 0; k < 3; ++k) expected.push_back(picture.palette[size_t(s[0]) * 3 + size_t(k)]);
            } else if (c.colour_type == 0 || c.colour_type == 4) {
                for (int k = 0; k < 3; ++k) put(widened(s[0], c.bit_depth));
                // Alpha needs no widening, since PNG allows this colour type at 8 and 16 bits
                // only.
                if (c.colour_type == 4) put(s[1]);
            } else {
                for (int k = 0; k < channels; ++k) put(s[k]);
            }
        }
        EXPECT_EQ(image.pixels, testing::flip_rows(expected, 5, 3, c.expected_bpp));
    }
}

TEST(PngDecoder, PaletteTransparencyAddsAlpha) {
    PngPicture picture;
    picture.width = 3;
    // With a single row the bottom-first order changes nothing, so the expected bytes can be read
    // from left to right.
    picture.height = 1;
    picture.colour_type = 3;
    picture.bit_depth = 8;
    picture.samples = {0, 1, 2};
    picture.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    picture.transparency = {0, 128};  // entry 2 keeps 255
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decode_png_file(testing::encode_png(picture), image, error)) << error;
    EXPECT_EQ(image.bytes_per_pixel, 4u);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255}));
}

// ---- PNG: the PngSuite ------------------------------------------------------------

// The expected bytes per pixel from a PngSuite name ("basn3p08": colour
// type 3, 8 bits): grey widens to RGB, 16-bit samples stay 2 bytes,
// palettes expand to RGB or, with a tRNS chunk, RGBA.
uint32_t expected_bpp(const std::string& name, bool has_trns) {
    // Relies on the fixed layout of the names: the colour type at index 4 and two depth digits
    // from index 6. "basn4a16" gives type 4 and depth 16, so 4 x 2 = 8. has_trns matters for
    // palettes alone; on grey or RGB a tRNS chunk is expected to add no alpha.
    const int colour_type = name[4] - '0';
    const int depth = std::stoi(name.substr(6, 2));
    const uint32_t sample = depth == 16 ? 2 : 1;
    switch (colour_type) {
    case 0: return 3 * sample;
    case 2: return 3 * sample;
    case 3: return has_trns ? 4 : 3;
    case 4: return 4 * sample;
    case 6: return 4 * sample;
    default: return 0;
    }
}

TEST(PngSuite, EveryFileDecodesAsItsNameSaysOrIsRefused) {
    REQUIRE_TESTDATA();
    int decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testdata("png"))) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(name);
        const auto file = testing::read_file(entry.path().string());
        // decode_png_file skips the signature without looking at it, so a file whose corruption
        // lies there has to be caught here.
        const bool signature_ok = file.size() >= 8 && std::equal(file.begin(), file.begin() + 8, kPngSignature);
        DecodedImage image;
        std::string error;
        const bool ok = signature_ok && decode_png_file(file, image, error);
        if (name[0] == 'x') {
            EXPECT_FALSE(ok) << "a deliberately corrupt file";
            // With a bad signature the decoder was not called, so there is no message to expect.
            if (signature_ok) {
                EXPECT_FALSE(error.empty());
            }
            EXPECT_TRUE(image.pixels.empty());
            ++refused;
            continue;
        }
        ASSERT_TRUE(ok) << error;
        const bool has_trns = std::search(file.begin(), file.end(), std::begin("tRNS"), std::end("tRNS") - 1) != file.end();
        EXPECT_EQ(image.bytes_per_pixel, expected_bpp(name, has_trns));
        EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * image.bytes_per_pixel);
        if (name[4] == '0') {  // grey: all three channels equal
            // One byte per channel at 3 bytes per pixel, two at 6. The inner loop compares each
            // byte of the first channel with the same byte of the second and third.
            const uint32_t step = image.bytes_per_pixel / 3;
            for (size_t p = 0; p + image.bytes_per_pixel <= image.pixels.size(); p += image.bytes_per_pixel)
                for (uint32_t b = 0; b < step; ++b) {
                    ASSERT_EQ(image.pixels[p + b], image.pixels[p + step + b]);
                    ASSERT_EQ(image.pixels[p + b], image.pixels[p + 2 * step + b]);
                }
        }
        ++decoded;
    }
    // Guards against a pass over an empty or partly filled folder, where the loop would have
    // little or nothing to check.
    EXPECT_GT(decoded, 100);
    EXPECT_EQ(refused, 5);
}

TEST(PngSuite, TwinsDecodeToTheSamePixels) {
    REQUIRE_TESTDATA();
    // Interlaced and not, palette and RGB encodings of one picture, several
    // IDAT splits and compression levels.
    const std::vector<std::vector<const char*>> twins = {
        {"basi0g01", "basn0g01"}, {"basi0g02", "basn0g02"}, {"basi0g04", "basn0g04"},
        {"basi0g08", "basn0g08"}, {"basi0g16", "basn0g16", "oi1n0g16", "oi2n0g16", "oi4n0g16", "oi9n0g16"},
        {"basi2c16", "basn2c16", "oi1n2c16", "oi9n2c16"},
        {"basi3p01", "basn3p01"}, {"basi4a08", "basn4a08"}, {"basi6a16", "basn6a16"},
        {"cs5n2c08", "cs5n3p08"}, {"cs8n2c08", "cs8n3p08"}, {"z00n2c08", "z03n2c08", "z09n2c08"},
        {"s01i3p01", "s01n3p01"}, {"s33i3p04", "s33n3p04"}, {"s40i3p04", "s40n3p04"},
    };
    for (const auto& group : twins) {
        // The first name of a group is the reference for the rest.
        DecodedImage first;
        std::string error;
        ASSERT_TRUE(decode_png_file(testing::read_file(testdata("png/") + group[0] + ".png"), first, error)) << error;
        for (size_t i = 1; i < group.size(); ++i) {
            DecodedImage other;
            ASSERT_TRUE(decode_png_file(testing::read_file(testdata("png/") + group[i] + ".png"), other, error));
            // Pixels alone are compared, because depth and colour type may rightly differ:
            // cs5n2c08 is RGB and cs5n3p08 a palette picture.
            EXPECT_EQ(other.pixels, first.pixels) << group[0] << " vs " << group[i];
        }
    }
}

TEST(PngSuite, LowBitGreyWidensToFullRange) {
    REQUIRE_TESTDATA();
    const std::pair<const char*, std::set<int>> cases[] = {
        {"basn0g01", {0, 255}}, {"basn0g02", {0, 85, 170, 255}}, {"basn0g04", {}}};
    for (const auto& [name, allowed] : cases) {
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(decode_png_file(testing::read_file(testdata("png/") + name + ".png"), image, error));
        std::set<int> seen(image.pixels.begin(), image.pixels.end());
        // An empty set means that no exact list is required. The 4-bit file is held just to the
        // multiples of 17 below.
        if (!allowed.empty()) {
            EXPECT_EQ(seen, allowed) << name;
        }
        // Holds for all three depths, since 255 = 15 x 17 and 85 = 5 x 17.
        for (int v : seen) EXPECT_EQ(v % 17, 0) << name << " value " << v;
    }
}

// ---- PNG: hostile data --------------------------------------------------------------

TEST(PngDecoder, TruncatedAndForgedDataAreRefused) {
    PngPicture picture;
    picture.width = 64;
    picture.height = 64;
    picture.colour_type = 2;
    picture.samples.assign(64 * 64 * 3, 0);
    for (size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = uint16_t((i * 31) & 0xFF);
    const auto file = testing::encode_png(picture);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decode_png_file(file, image, error));
    // The cuts fall at structural points: 8 leaves the bare signature, 20 ends after the width in
    // IHDR, and 33 ends after the whole IHDR chunk (8 + 4 + 4 + 13 + 4). IEND takes 12 bytes, so
    // size - 13 also cuts the checksum of the chunk before it, and size - 1 cuts the last
    // checksum.
    for (size_t keep : {size_t(8), size_t(20), size_t(33), file.size() / 2, file.size() - 13, file.size() - 1}) {
        SCOPED_TRACE(keep);
        std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(keep));
        EXPECT_FALSE(decode_png_file(cut, image, error));
        EXPECT_FALSE(error.empty());
        // image still held the good decode from above when the loop began, so this also shows that
        // a failed decode clears the earlier pixels.
        EXPECT_TRUE(image.pixels.empty());
    }
    // IHDR claiming 16384 x 1024 (CRC fixed up): refused before any pixels are
    // allocated, because the data cannot hold them.
    auto forged = file;
    const uint32_t width = 16384, height = 1024;
    for (int i = 0; i < 4; ++i) {
        // PNG stores these numbers with the high byte first, the width at offset 16 and the height
        // at 20. 16384 is written as 0, 0, 64, 0.
        forged[16 + i] = uint8_t(width >> (24 - 8 * i));
        forged[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk type and the data, 4 + 13 = 17 bytes from offset 12, and is
    // stored at 29. It must be renewed after each change to the header, or a checksum error could
    // hide the size check this test is after.
    const uint32_t crc = uint32_t(crc32(0, forged.data() + 12, 17));
    for (int i = 0; i < 4; ++i) forged[29 + i] = uint8_t(crc >> (24 - 8 * i));
    EXPECT_FALSE(decode_png_file(forged, image, error));
    EXPECT_NE(error.find("far too short"), std::string::npos) << error;
    // 16385 wide is beyond the limits whatever the data.
    const uint32_t too_wide = 16385;
    for (int i = 0; i < 4; ++i) forged[16 + i] = uint8_t(too_wide >> (24 - 8 * i));
    const uint32_t crc2 = uint32_t(crc32(0, forged.data() + 12, 17));
    for (int i = 0; i < 4; ++i) forged[29 + i] = uint8_t(crc2 >> (24 - 8 * i));
    EXPECT_FALSE(decode_png_file(forged, image, error));
    // No data at all must be refused as well, without reading through the null pointer.
    EXPECT_FALSE(decode_png(nullptr, 0, image, error));
}

TEST(ImageLimits, SidesAndPixelCount) {
    std::string error;
    // 4096 x 4096 and 16384 x 1024 both make 16777216 pixels, the highest accepted count here.
    // 16385 x 1 has few pixels but too long a side; 4097 x 4096 has sides within the limit but too
    // many pixels.
    EXPECT_TRUE(check_image_size(4096, 4096, error));
    EXPECT_TRUE(check_image_size(16384, 1024, error));
    EXPECT_FALSE(check_image_size(16385, 1, error));
    EXPECT_FALSE(check_image_size(4097, 4096, error));
    EXPECT_FALSE(check_image_size(0, 10, error));
    // Reads the message of the call just above, the one with a zero side.
    EXPECT_NE(error.find("empty"), std::string::npos);
}

// ---- JPEG -------------------------------------------------------------------------

// The second path: libjpeg straight into RGB, top row first.
bool libjpeg_rgb(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb, uint32_t& width, uint32_t& height) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard error handler ends the process on a fatal error, so this helper suits
    // just files known to be well formed.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which sets a default colour space, and starting the
    // decompression, which uses this one.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is filled in by jpeg_start_decompress, so it cannot be read earlier.
    width = info.output_width;
    height = info.output_height;
    rgb.resize(size_t(width) * height * 3);
    while (info.output_scanline < height) {
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and picks the row
        // to fill next.
        JSAMPROW row = rgb.data() + size_t(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

TEST(JpegDecoder, LibjpegTurboFilesMatchADirectDecode) {
    REQUIRE_TESTDATA();
    for (const char* name : {"testorig.jpg", "testimgint.jpg", "testimgari.jpg"}) {
        SCOPED_TRACE(name);
        const auto file = testing::read_file(testdata("jpeg/") + name);
        EXPECT_EQ(detect_jpg_format(file.data(), file.size()), JpgFormat::kJpeg);
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(decode_jpg(file.data(), file.size(), image, error)) << error;
        std::vector<uint8_t> direct;
        uint32_t width = 0, height = 0;
        libjpeg_rgb(file, direct, width, height);
        EXPECT_EQ(image.width, 227u);
        EXPECT_EQ(image.height, 149u);
        EXPECT_EQ(image.bytes_per_pixel, 3u);
        // The direct decode is top row first, while decode_jpg delivers the bottom row first, so
        // it is turned before comparing.
        EXPECT_EQ(image.pixels, testing::flip_rows(direct, width, height, 3));
    }
}

TEST(JpegDecoder, TwelveBitAndTruncatedFilesAreRefused) {
    REQUIRE_TESTDATA();
    DecodedImage image;
    std::string error;
    const auto twelve = testing::read_file(testdata("jpeg/monkey12.jpg"));
    EXPECT_FALSE(decode_jpg(twelve.data(), twelve.size(), image, error));
    EXPECT_NE(error.find("precision 12"), std::string::npos) << error;

    const auto file = testing::read_file(testdata("jpeg/testorig.jpg"));
    // Three bytes hold little more than the start marker, and size - 2 takes away the place of the
    // two-byte end marker. Even that last cut must count as a failure and not yield a picture.
    for (size_t keep : {size_t(3), size_t(200), file.size() / 2, file.size() - 2}) {
        SCOPED_TRACE(keep);
        EXPECT_FALSE(decode_jpg(file.data(), keep, image, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(JpegDecoder, GreyStaysOneChannel) {
    const auto grey = testing::test_pattern(16, 8, 1);
    const auto file = testing::encode_jpeg(16, 8, 1, grey, 100);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decode_jpg(file.data(), file.size(), image, error)) << error;
    // Unlike the PNG decoder, which widens grey to RGB, decode_jpg leaves grey at one byte per
    // pixel. Callers have to handle both.
    EXPECT_EQ(image.bytes_per_pixel, 1u);
    ASSERT_EQ(image.pixels.size(), 128u);
    // Quality 100 keeps the pattern within a few levels; rows bottom first.
    const auto expected = testing::flip_rows(grey, 16, 8, 1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(image.pixels[i], expected[i], 4) << i;
}

TEST(JpegDecoder, CmykTurnsIntoRgb) {
    const uint8_t cmyk[8] = {0, 0, 0, 0, 255, 0, 0, 0};  // white, then cyan ink
    uint8_t rgb[6] = {};
    cmyk_to_rgb(cmyk, rgb, 2, false);
    EXPECT_EQ((std::vector<uint8_t>(rgb, rgb + 6)), (std::vector<uint8_t>{255, 255, 255, 0, 255, 255}));
    const uint8_t inverted[4] = {255, 128, 0, 255};  // Adobe: no cyan, half magenta, full yellow, no black
    // With the flag set a byte tells how much ink is missing, so 128 for magenta comes out as 128
    // in green. One pixel is converted, and the last three bytes of rgb still hold the earlier
    // result.
    cmyk_to_rgb(inverted, rgb, 1, true);
    EXPECT_EQ((std::vector<uint8_t>(rgb, rgb + 3)), (std::vector<uint8_t>{255, 128, 0}));
}

// ---- JPEG 2000 -----------------------------------------------------------------------

TEST(Jpeg2000Decoder, LosslessFilesGiveBackTheWrittenPixels) {
    for (bool jp2 : {true, false}) {
        for (int components : {1, 3, 4}) {
            SCOPED_TRACE(std::string(jp2 ? "JP2 " : "J2K ") + std::to_string(components));
            // With a width of 21, rows of 1 and 3 components take 21 and 63 bytes. Neither is a
            // multiple of four, so row padding in the output would show.
            const auto pixels = testing::test_pattern(21, 10, components);
            const auto file = testing::encode_jpeg2000(21, 10, components, pixels, jp2);
            ASSERT_FALSE(file.empty());
            // The two kinds start differently: a JP2 file wraps the code stream in boxes, a J2K
            // file is the bare stream.
            EXPECT_EQ(detect_jpg_format(file.data(), file.size()), jp2 ? JpgFormat::kJp2 : JpgFormat::kCodestream);
            DecodedImage image;
            std::string error;
            ASSERT_TRUE(decode_jpg(file.data(), file.size(), image, error)) << error;
            EXPECT_EQ(image.bytes_per_pixel, uint32_t(components));
            EXPECT_EQ(image.pixels, testing::flip_rows(pixels, 21, 10, uint32_t(components)));
        }
    }
}

// The second path: OpenJPEG straight from the file, 8-bit samples.
std::vector<uint8_t> openjpeg_samples(const std::string& path, uint32_t& width, uint32_t& height, int& channels) {
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    // The codec is chosen by the file name here, whereas decode_jpg goes by the bytes.
    const bool jp2 = std::filesystem::path(path).extension() == ".jp2";
    opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    opj_image_t* image = nullptr;
    std::vector<uint8_t> out;
    // If either step fails, the returned vector is empty and width, height and channels keep the
    // caller's values.
    if (opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image)) {
        width = image->comps[0].w;
        height = image->comps[0].h;
        channels = int(image->numcomps);
        // Takes the size of the first component for all, so it fits images whose components are
        // equally large. The cast keeps the low eight bits: a signed sample of -8 is stored as
        // 248.
        for (uint32_t i = 0; i < width * height; ++i)
            for (int c = 0; c < channels; ++c) out.push_back(uint8_t(image->comps[c].data[i]));
    }
    if (image) opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return out;
}

TEST(Jpeg2000Decoder, ConformanceFilesDecodeOrAreRefused) {
    REQUIRE_TESTDATA();
    struct Case {
        const char* name;
        bool decodes;
        uint32_t width, height, bpp;
    };
    const Case cases[] = {
        {"file4.jp2", true, 768, 512, 1},  {"file8.jp2", true, 700, 400, 1},
        {"p0_01.j2k", true, 128, 128, 1},  {"p0_03.j2k", true, 256, 256, 1},   // 4-bit signed samples
        {"p0_09.j2k", true, 17, 37, 1},    {"p0_11.j2k", true, 128, 1, 1},
        {"p0_12.j2k", true, 3, 5, 1},      {"p0_14.j2k", true, 49, 49, 3},
        {"p1_07.j2k", false, 0, 0, 0},     // components of different sizes
        {"subsampling_2.jp2", true, 640, 512, 3},  // every component halved alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = testing::read_file(testdata("jpeg2000/") + c.name);
        DecodedImage image;
        std::string error;
        const bool ok = decode_jpg(file.data(), file.size(), image, error);
        ASSERT_EQ(ok, c.decodes) << error;
        if (!ok) {
            // A refusal for some other reason would fail the test, so the expected cause is pinned
            // and not just the result.
            EXPECT_NE(error.find("different sizes"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.bytes_per_pixel, c.bpp);
        // The raw samples of p0_03.j2k differ from the widened ones; the next test compares them
        // with the right mapping. For subsampling_2.jp2 the checks end with size and channel
        // count.
        if (std::string(c.name) == "p0_03.j2k" || std::string(c.name) == "subsampling_2.jp2") continue;
        uint32_t width = 0, height = 0;
        int channels = 0;
        const auto direct = openjpeg_samples(testdata("jpeg2000/") + c.name, width, height, channels);
        EXPECT_EQ(image.pixels, testing::flip_rows(direct, width, height, uint32_t(channels)));
    }
}

TEST(Jpeg2000Decoder, FourBitSignedSamplesWidenToTheFullRange) {
    REQUIRE_TESTDATA();
    const auto file = testing::read_file(testdata("jpeg2000/p0_03.j2k"));
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decode_jpg(file.data(), file.size(), image, error)) << error;
    uint32_t width = 0, height = 0;
    int channels = 0;
    const auto direct = openjpeg_samples(testdata("jpeg2000/p0_03.j2k"), width, height, channels);
    // -8..7 becomes 0..15 and then 0..255 in steps of 17.
    const auto expected = testing::flip_rows(direct, width, height, 1);
    // The cast to int8_t brings back the sign lost in openjpeg_samples: 248 becomes -8, and (-8 +
    // 8) x 17 = 0. At the other end (7 + 8) x 17 = 255.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(image.pixels[i], (int8_t(expected[i]) + 8) * 17) << i;
}

TEST(Jpeg2000Decoder, TruncatedStreamsAreRefused) {
    const auto file = testing::encode_jpeg2000(32, 32, 3, testing::test_pattern(32, 32, 3), true);
    DecodedImage image;
    std::string error;
    // Twelve bytes are just the signature box of a JP2 file, with no picture data. size - 3 takes
    // one byte more than the length of the code stream's end marker.
    for (size_t keep : {size_t(12), size_t(40), file.size() / 2, file.size() - 3}) {
        SCOPED_TRACE(keep);
        EXPECT_FALSE(decode_jpg(file.data(), keep, image, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(JpgDecoder, UnknownMagicIsRefused) {
    // Twelve bytes are as many as the JP2 signature box has, so it is the content that is refused
    // and not a lack of length.
    const uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0};
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(decode_jpg(junk, sizeof junk, image, error));
    EXPECT_NE(error.find("unknown"), std::string::npos);
    EXPECT_FALSE(decode_jpg(nullptr, 0, image, error));
}

}  // namespace
}  // namespace vistrada
