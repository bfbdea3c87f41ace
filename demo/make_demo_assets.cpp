// Makes what the demo executable carries: the document, the music and the
// two dialog pictures (bitmaps 210 and 211).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo/mp3_encoder.h"
#include "device/builtin_font.h"
#include "launcher/bitmap.h"
#include "player/document.h"
#include "tools/sample_document.h"

namespace {

using vistrada::RgbPicture;

constexpr double kPi = 3.14159265358979;

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Text in the built-in font, each font pixel a scale x scale block.
void draw_text(RgbPicture& picture, int x, int y, int scale, const std::string& text, const uint8_t (&rgb)[3]) {
    for (size_t c = 0; c < text.size(); ++c) {
        const uint8_t* glyph = vistrada::builtin_font_glyph(static_cast<unsigned char>(text[c]));
        for (int row = 0; row < vistrada::kBuiltinFontHeight; ++row)
            for (int column = 0; column < vistrada::kBuiltinFontWidth; ++column) {
                if (!(glyph[row] & (0x80 >> column))) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = x + int(c) * vistrada::kBuiltinFontWidth * scale + column * scale + dx;
                        const int py = y + row * scale + dy;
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
            p[0] = uint8_t(20 + 120 * glow * (1 - v));
            p[1] = uint8_t(10 + 60 * glow * v);
            p[2] = uint8_t(50 + 150 * (1 - glow * 0.5) * v);
        }
    const uint8_t shadow[3] = {10, 5, 25}, white[3] = {250, 240, 255};
    draw_text(picture, 62, 102, 5, "halcyra", shadow);
    draw_text(picture, 58, 98, 5, "halcyra", white);
    draw_text(picture, 200 - int(caption.size()) * 8, 200, 2, caption, white);
    return picture;
}

// A short tune at 120 BPM: a bass line and an arpeggio over four chords.
std::vector<int16_t> tune(double seconds, int rate) {
    static const double kRoots[4] = {110.0, 87.31, 130.81, 98.0};  // A2 F2 C3 G2
    static const int kArpeggio[4] = {0, 4, 7, 12};
    const size_t frames = size_t(seconds * rate);
    std::vector<int16_t> out(frames * 2);
    const double beat = 0.5;  // seconds per beat at 120 BPM
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const int bar = int(t / (4 * beat)) % 4;
        const double root = kRoots[bar];
        const double in_beat = std::fmod(t, beat);
        const double bass = std::sin(2 * kPi * root * t) * std::exp(-in_beat * 3) * 0.35;
        const int step = int(t / (beat / 4)) % 4;
        const double note = root * 4 * std::pow(2.0, kArpeggio[step] / 12.0);
        const double in_step = std::fmod(t, beat / 4);
        const double lead = (std::sin(2 * kPi * note * t) > 0 ? 1.0 : -1.0) * std::exp(-in_step * 12) * 0.12;
        const double fade = std::min(1.0, (seconds - t) * 2);
        out[2 * i] = int16_t(32767 * (bass + lead * 0.8) * fade);
        out[2 * i + 1] = int16_t(32767 * (bass + lead * 1.2) * fade);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_assets OUTDIR\n");
        return 64;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    vistrada::Document document;
    vistrada::tools::make_sample_document(document);
    const double seconds = document.composition ? 8.5 : 8.5;
    bool ok = vistrada::save_document_file((dir / "demo.vdoc").c_str(), document) == 0;
    ok = ok && write_file(dir / "music.mp3", vistrada::demo::encode_mp3(tune(seconds, 44100), 44100, 128));
    ok = ok && write_file(dir / "bitmap_211.bmp", vistrada::write_bmp(dialog_picture("a demo by vistrada", 0.0)));
    ok = ok && write_file(dir / "bitmap_210.bmp", vistrada::write_bmp(dialog_picture("loading...", 1.3)));
    if (!ok) std::fprintf(stderr, "make_demo_assets: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
