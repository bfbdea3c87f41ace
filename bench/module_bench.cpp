// The CPU side of the effect modules: a plasma picture, and AVI frames
// decoded and converted to the texture's RGB (playing forward, and jumping
// to random times). The GL side shows in `vistrada bench --plugins`.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "modules/plasma/plasma_field.h"
#include "platform/avi_encoder.h"
#include "platform/video_decoder.h"

namespace {

using namespace vistrada;

void BM_PlasmaPicture(benchmark::State& state) {
    const int size = int(state.range(0));
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
    modules::PlasmaLook look;
    look.colors = {{{0.05f, 0.02f, 0.3f, 1}, {0.9f, 0.12f, 0.45f, 1}, {1, 0.82f, 0.25f, 1}}};
    for (auto _ : state) {
        // Time moves on by 0.02 in each pass, so no two passes draw the same moment.
        look.seconds += 0.02;
        modules::render_plasma(look, size, size, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    // One item is one whole picture, whatever its size.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlasmaPicture)->Arg(256)->Unit(benchmark::kMillisecond);

// A 4-second video of the given size at 25 frames per second, a key frame
// every second: a moving colour wash.
std::vector<uint8_t> make_video(int width, int height) {
    platform::AviEncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frames_per_second = 25;
    settings.frame_count = 100;
    settings.keyframe_interval = 25;
    settings.quantizer = 3;
    std::string error;
    return platform::encode_avi(
        settings,
        [&](int frame, uint8_t* rgb) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint8_t* p = rgb + (size_t(y) * size_t(width) + size_t(x)) * 3;
                    // The casts keep the low 8 bits, so the gradients wrap: at y = 0 in frame 1
                    // the second channel is -1, stored as 255. The frame number shifts each
                    // channel, giving the encoder change between frames.
                    p[0] = uint8_t(x + frame * 3);
                    p[1] = uint8_t(y * 2 - frame);
                    p[2] = uint8_t((x ^ y) + frame);
                }
        },
        error);
}

// The smallest power of two that is at least size: 240 gives 256, 640 gives 1024 and 512 stays
// 512.
int next_power_of_two(int size) {
    int side = 1;
    while (side < size) side *= 2;
    return side;
}

void play(benchmark::State& state, bool random) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<uint8_t> video = make_video(width, height);
    platform::VideoDecoder decoder;
    if (!decoder.open(video.data(), video.size())) {
        state.SkipWithError(decoder.error().c_str());
        return;
    }
    const int tw = next_power_of_two(width), th = next_power_of_two(height);
    std::vector<uint8_t> rgb(size_t(tw) * size_t(th) * 3);
    // A fixed seed, so every run asks for the same frames.
    std::mt19937 generator(1);
    int frame = 0;
    for (auto _ : state) {
        // Playing forward starts at frame 1 and wraps from 99 to 0, one backward jump in a hundred
        // passes.
        frame = random ? int(generator() % 100) : (frame + 1) % 100;
        // Aims at the middle of the frame: frame 10 covers 0.40 to 0.44 s and is asked for at
        // 0.42, so rounding cannot land on a neighbour.
        decoder.show_time((frame + 0.5) / 25.0);
        decoder.read_rgb(rgb.data(), tw, th);
        benchmark::DoNotOptimize(rgb.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AviPlayForward(benchmark::State& state) { play(state, false); }
// A jump can land up to 24 frames past a key frame, as frame 49 does after 25, so frames between
// may have to be decoded first.
void BM_AviRandomTimes(benchmark::State& state) { play(state, true); }
BENCHMARK(BM_AviPlayForward)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AviRandomTimes)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
