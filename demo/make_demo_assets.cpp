// Makes the sources of what the demo executable carries: the description
// of its document (halcyra.json, built into a document by `vistrada build`)
// with the pictures it imports, the music and the two dialog pictures
// (bitmaps 210 and 211).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo/compose_demo.h"
#include "demo/mp3_encoder.h"
#include "demo/music.h"
#include "demo/picture_files.h"
#include "demo/pictures.h"
#include "device/builtin_font.h"
#include "launcher/bitmap.h"
#include "platform/avi_encoder.h"

namespace {

using vistrada::RgbPicture;

// Replaces a file that is already there. If the file cannot be opened, the write does nothing and
// the stream stays failed, so the caller gets false.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Text in the built-in font, each font pixel a scale x scale block.
void draw_text(RgbPicture& picture, int x, int y, int scale, const std::string& text, const uint8_t (&rgb)[3]) {
    for (size_t c = 0; c < text.size(); ++c) {
        // The cast keeps characters above 127 from turning into negative indices where char is
        // signed.
        const uint8_t* glyph = vistrada::builtin_font_glyph(static_cast<unsigned char>(text[c]));
        for (int row = 0; row < vistrada::kBuiltinFontHeight; ++row)
            for (int column = 0; column < vistrada::kBuiltinFontWidth; ++column) {
                // Each glyph row is one byte with its leftmost pixel in the highest bit. Unset
                // pixels are skipped, so the background shows through the text.
                if (!(glyph[row] & (0x80 >> column))) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = x + int(c) * vistrada::kBuiltinFontWidth * scale + column * scale + dx;
                        const int py = y + row * scale + dy;
                        // Clips pixel by pixel, so text may start or run outside the picture
                        // without writing past its buffer.
                        if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
                        uint8_t* p = &picture.rgb[(size_t(py) * size_t(picture.width) + size_t(px)) * 3];
                        p[0] = rgb[0];
                        p[1] = rgb[1];
                        p[2] = rgb[2];
                    }
            }
    }
}

// A dusk sky of interfering waves with the demo's name across it.
RgbPicture dialog_picture(const std::string& caption, double phase) {
    RgbPicture picture{400, 300, std::vector<uint8_t>(400 * 300 * 3)};
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const double u = x / 400.0, v = y / 300.0;
            const double wave = std::sin(u * 9 + phase) + std::sin(v * 7 - phase) + std::sin((u + v) * 11 + phase * 2);
            const double glow = 0.5 + 0.5 * std::sin(wave * 1.7);
            uint8_t* p = &picture.rgb[(size_t(y) * 400 + size_t(x)) * 3];
            // The glow lies between 0 and 1 and v below 1, so red stays within 20 to 140, green
            // within 10 to 70 and blue within 50 to 200. The casts to a byte cannot overflow.
            p[0] = uint8_t(20 + 120 * glow * (1 - v));
            p[1] = uint8_t(10 + 60 * glow * v);
            p[2] = uint8_t(50 + 150 * (1 - glow * 0.5) * v);
        }
    const uint8_t shadow[3] = {10, 5, 25}, white[3] = {250, 240, 255};
    // The shadow is drawn first, four pixels right and down, so that the white text covers it.
    // With glyphs 8 pixels wide the seven letters take 280 pixels at scale 5, and the two starts
    // lie either side of the centred x, 60.
    draw_text(picture, 62, 102, 5, "halcyra", shadow);
    draw_text(picture, 58, 98, 5, "halcyra", white);
    // At scale 2 an 8 pixel glyph is 16 wide, so half the caption is 8 pixels a character:
    // "loading..." with ten starts at 120 and ends at 280.
    draw_text(picture, 200 - int(caption.size()) * 8, 200, 2, caption, white);
    return picture;
}

// One bar (2 s at 120 BPM) of the tunnel flight, a loop, as MPEG-4 video
// in AVI for the video importer.
bool write_tunnel_clip(const std::filesystem::path& path) {
    vistrada::platform::AviEncoderSettings settings;
    settings.width = 256;
    settings.height = 192;
    settings.frames_per_second = 25;
    // 50 frames at 25 a second are the two seconds of one bar. The timeline restarts the clip on
    // every bar, so count and rate have to change together.
    settings.frame_count = 50;
    settings.keyframe_interval = 25;
    settings.quantizer = 4;
    std::string error;
    const auto avi = vistrada::platform::encode_avi(
        settings,
        [&](int frame, uint8_t* rgb) {
            // The encoder asks for one frame at a time. The copy takes its length from the
            // picture, so the picture must be made with the very size given in the settings.
            const auto picture = vistrada::demo::tunnel_frame(frame, settings.frame_count, settings.width, settings.height);
            std::copy(picture.data.begin(), picture.data.end(), rgb);
        },
        error);
    // An empty result means that encoding failed, and then no file is written.
    if (avi.empty()) std::fprintf(stderr, "make_demo_assets: the tunnel clip: %s\n", error.c_str());
    return !avi.empty() && write_file(path, avi);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_assets OUTDIR\n");
        return 64;
    }
    const std::filesystem::path dir = argv[1];
    // Existing directories are fine, so the program can run again into the same place.
    std::filesystem::create_directories(dir);
    std::ofstream description(dir / "halcyra.json", std::ios::trunc);
    description << vistrada::demo::compose_demo().dump(1) << '\n';
    bool ok = bool(description);
    // From here on the first failure makes the remaining `ok &&` steps be skipped, and the exit
    // code becomes 1.
    ok = ok && write_file(dir / "music.mp3", vistrada::demo::encode_mp3(vistrada::demo::render_music(),
                                                                        vistrada::demo::kSampleRate, 160));
    ok = ok && write_file(dir / "bitmap_211.bmp", vistrada::write_bmp(dialog_picture("a demo by vistrada", 0.0)));
    ok = ok && write_file(dir / "bitmap_210.bmp", vistrada::write_bmp(dialog_picture("loading...", 1.3)));
    const auto pictures = dir / "pictures";
    std::filesystem::create_directories(pictures);
    using namespace vistrada::demo;
    // These names are the ones compose_demo imports from "pictures/"; renaming one here means
    // renaming it there.
    write_png((pictures / "title.png").string(), title_picture());
    write_jpeg((pictures / "sunset.jpg").string(), sunset_picture(), 90);
    write_jpeg((pictures / "sea.jpg").string(), night_sea_picture(), 90);
    write_jpeg((pictures / "skyline.jpg").string(), skyline_picture(), 90);
    write_j2k((pictures / "planet.j2k").string(), planet_picture());
    write_png((pictures / "ring.png").string(), ring_picture());
    write_png((pictures / "grid.png").string(), grid_picture());
    write_png((pictures / "credits.png").string(), credits_picture());
    ok = ok && write_tunnel_clip(pictures / "tunnel.avi");
    if (!ok) std::fprintf(stderr, "make_demo_assets: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
