// Writes the image fuzzer's seed corpus: small PNG, JPEG, JP2 and JPEG 2000
// code stream files of the kinds the tests make.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/image_files.h"
#include "tests/support/temp_dir.h"

// Builds small pictures in memory, encodes them and writes each under a name that tells its kind.
// One lambda makes the PNG files from a colour type, a bit depth and an interlace flag; the JPEG
// and JPEG 2000 files come from a shared test pattern.
int main(int argc, char** argv) {
    namespace t = vistrada::testing;
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_image_fuzz_seeds DIR\n");
        return 64;
    }
    std::filesystem::create_directories(argv[1]);
    const std::string dir = argv[1];
    auto png = [](int colour_type, int depth, bool interlaced) {
        t::PngPicture picture;
        picture.width = 7;
        picture.height = 5;
        picture.colour_type = colour_type;
        picture.bit_depth = depth;
        picture.interlaced = interlaced;
        const int channels = colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
        // A palette picture may use indexes 0 to 2, since the palette below has three entries,
        // although two bits could hold 3. Other types use the whole range of the depth, such as 0
        // to 65535 at 16 bits.
        const unsigned limit = colour_type == 3 ? 3u : 1u << depth;
        // 35 is 7 x 5 pixels; an RGBA picture therefore gets 140 samples.
        for (unsigned i = 0; i < 35u * unsigned(channels); ++i) picture.samples.push_back(uint16_t((i * 37u) % limit));
        if (colour_type == 3) {
            picture.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
            // Shorter than the palette: PNG treats entries without a transparency value as opaque,
            // here the third.
            picture.transparency = {0, 128};
        }
        return t::encode_png(picture);
    };
    t::write_file(dir + "/grey1_interlaced.png", png(0, 1, true));
    t::write_file(dir + "/grey16.png", png(0, 16, false));
    t::write_file(dir + "/rgb8.png", png(2, 8, false));
    t::write_file(dir + "/palette_trns.png", png(3, 2, true));
    t::write_file(dir + "/grey_alpha8.png", png(4, 8, false));
    t::write_file(dir + "/rgba16_interlaced.png", png(6, 16, true));
    t::write_file(dir + "/rgb.jpg", t::encode_jpeg(24, 16, 3, t::test_pattern(24, 16, 3), 50));
    t::write_file(dir + "/grey.jpg", t::encode_jpeg(9, 9, 1, t::test_pattern(9, 9, 1), 75));
    t::write_file(dir + "/rgb.jp2", t::encode_jpeg2000(12, 8, 3, t::test_pattern(12, 8, 3), true));
    t::write_file(dir + "/rgba.j2k", t::encode_jpeg2000(8, 8, 4, t::test_pattern(8, 8, 4), false));
    t::write_file(dir + "/grey.j2k", t::encode_jpeg2000(5, 3, 1, t::test_pattern(5, 3, 1), false));
    return 0;
}
