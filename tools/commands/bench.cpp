// vistrada bench DOC [--frames N] [--size WxH] [--plugins DIR]
#include <chrono>
#include <memory>
#include <cstdio>
#include <ctime>

#include "base/string_format.h"
#include "device/opengl_device.h"
#include "platform/gl_window.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/device_context.h"
#include "player/document.h"
#include "player/effect.h"
#include "player/file_parameter.h"
#include "player/float_parameters.h"
#include "player/gizmo.h"
#include "player/int_parameter.h"
#include "player/layer.h"
#include "player/time_segment.h"
#include "tools/cli/command_line.h"
#include "tools/cli/size_argument.h"
#include "tools/cli/tool_registry.h"
#include "tools/commands/commands.h"
#include "tools/rendering/frame_renderer.h"

namespace vistrada::tools {

namespace {

// CPU time the calling thread has used so far, in milliseconds. Waiting and work on other threads
// are not counted, so only the difference of two readings on one thread means anything.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Tries the parameter classes in turn and calls the value getter of the first that fits. Only the
// first component of a vector or colour is returned, as the number merely feeds a sum. A type not
// listed counts as 0.
float evaluate(Parameter& parameter, int32_t tick) {
    if (auto* p = dynamic_cast<IntParameter*>(&parameter)) return float(p->get_value(tick));
    if (auto* p = dynamic_cast<FloatParameter*>(&parameter)) return p->value_at(tick)[0];
    if (auto* p = dynamic_cast<Vector2Parameter*>(&parameter)) return p->value_at(tick)[0];
    if (auto* p = dynamic_cast<Vector3Parameter*>(&parameter)) return p->value_at(tick)[0];
    if (auto* p = dynamic_cast<ColorParameter*>(&parameter)) return p->value_at(tick)[0];
    if (auto* p = dynamic_cast<FileParameter*>(&parameter)) {
        FileHandle* file = nullptr;
        int32_t local = 0;
        p->get_file(tick, &file, &local);
        return float(local);
    }
    return 0.0f;
}

// Evaluates the parameters of every effect that a frame at t draws, as the
// effects do before drawing; returns a sum so that nothing is optimised away.
float evaluate_frame_parameters(Composition& composition, int32_t t) {
    float sum = 0.0f;
    for (int l = 0; l < composition.get_layer_count(); ++l) {
        Layer& layer = *composition.get_layer(l);
        if (!layer.get_timesegment()->is_active(t)) continue;
        // Each level subtracts its own offset: at t = 120, a layer offset of 100 gives layer time
        // 20, and an effect offset of 5 then gives effect time 15. The effect's segment is
        // therefore tested against layer time, not t.
        const int32_t layer_time = t - layer.get_timesegment()->get_offset();
        for (int e = 0; e < layer.get_effect_count(); ++e) {
            Effect& effect = *layer.get_effect(e);
            if (!effect.get_timesegment()->is_active(layer_time)) continue;
            const int32_t effect_time = layer_time - effect.get_timesegment()->get_offset();
            for (int g = 0; g < effect.get_gizmo_count(); ++g)
                if (Gizmo* gizmo = effect.get_gizmo(g))
                    for (int p = 0; p < gizmo->get_parameter_count(); ++p)
                        sum += evaluate(*gizmo->get_parameter(p), effect_time);
        }
    }
    return sum;
}

struct BenchResult {
    double frames_per_second = 0;
    double wall_ms = 0;        // per frame, GL finished
    double evaluation_ms = 0;  // CPU, per frame
    double drawing_ms = 0;     // CPU of the drawing thread, per frame
};

// Measures in two passes over the same ticks: first the parameters alone, then whole frames.
// Returns false, with result untouched, when the renderer cannot open. The averages divide by
// frames, which the --frames check keeps at 1 or more.
bool bench_document(Document& document, int frames, int width, int height, BenchResult& result, std::string& error) {
    FrameRenderer renderer(document);
    if (!renderer.open(width, height, error)) return false;
    Composition& composition = *document.composition;
    const int32_t length = composition.get_length();
    // Puts the first frame on tick 0 and the last on length - 1: length 101 and 5 frames give 0,
    // 25, 50, 75 and 100. The product needs 64 bits, as 9999 * 999999 overflows 32. A single frame
    // gets tick 0, which also avoids dividing by zero.
    auto tick_of = [&](int i) { return frames > 1 ? int32_t(int64_t{length - 1} * i / (frames - 1)) : 0; };

    // volatile obliges the compiler to carry out each store, so the loop cannot be dropped as
    // having no effect.
    volatile float sink = 0.0f;
    const double evaluation_start = thread_cpu_ms();
    for (int i = 0; i < frames; ++i) sink = sink + evaluate_frame_parameters(composition, tick_of(i));
    const double evaluation_ms = thread_cpu_ms() - evaluation_start;

    renderer.draw(0, true);  // warm-up: first uses make textures and buffers
    // Both clocks start after the warm-up frame, which keeps its one-time costs out of the
    // averages.
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_ms();
    for (int i = 0; i < frames; ++i) renderer.draw(tick_of(i), true);
    const double cpu_ms = thread_cpu_ms() - cpu_start;
    const double wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_start).count();

    result.wall_ms = wall_ms / frames;
    // 100 frames in 250 ms give 400 fps; if the clock saw no time pass, the rate is 0 rather than
    // a division by zero.
    result.frames_per_second = wall_ms > 0 ? frames * 1000.0 / wall_ms : 0;
    result.evaluation_ms = evaluation_ms / frames;
    // Drawing evaluates the parameters again, so the first pass's average is taken off: 1.2 ms of
    // CPU less 0.3 ms leaves 0.9 ms. As the figures come from separate passes, the difference can
    // fall below zero and is held at 0.
    result.drawing_ms = std::max(0.0, cpu_ms / frames - result.evaluation_ms);
    return true;
}

void print_result(const char* what, const BenchResult& r) {
    std::printf("%-9s %8.1f fps  %8.3f ms per frame  (CPU: parameter evaluation %.4f ms, drawing %.3f ms)\n", what,
                r.frames_per_second, r.wall_ms, r.evaluation_ms, r.drawing_ms);
}

struct BenchOptions {
    std::string path, plugins;
    int frames = 100, width = 0, height = 0;
};

int run_bench(const BenchOptions& options) {
    platform::prefer_offscreen_video();
    ClassRegistry registry;
    if (const int status = setup_command_registry("bench", registry, options.plugins)) return status;
    Document document;
    if (const int status = load_command_document("bench", options.path, registry, document)) return status;
    const int layout_width = document.composition->get_layout_width();
    const int layout_height = document.composition->get_layout_height();
    // 0 means that no size was given; each side then falls back on the layout's.
    const int width = options.width ? options.width : layout_width;
    const int height = options.height ? options.height : layout_height;
    if (const int status = check_frame_size("bench", width, height)) return status;

    std::string error;
    BenchResult measured, floor;
    if (!bench_document(document, options.frames, width, height, measured, error))
        return fail("bench", "cannot draw", error, kUnavailable);
    // The second run keeps the layout size, frame size and frame count of the first, so that only
    // the content differs. This document is not loaded from a file, so its device is added here.
    Document empty;
    empty.composition->set_layout_size(layout_width, layout_height);
    empty.devices->add(new OpenGLDeviceC());
    if (!bench_document(empty, options.frames, width, height, floor, error))
        return fail("bench", "cannot draw", error, kUnavailable);
    // Printed after both runs, so a failure in either leaves no half report.
    std::printf("%s: %d frames at %dx%d, evenly spaced over %d ticks\n", options.path.c_str(), options.frames, width,
                height, document.composition->get_length());
    print_result("document", measured);
    print_result("empty", floor);
    return 0;
}

}  // namespace

void add_bench_command(CLI::App& tool, int& status) {
    // The options write into these fields during parsing, and the callback's copy of the pointer
    // keeps them alive after this function returns.
    auto options = std::make_shared<BenchOptions>();
    CLI::App* command = add_command(
        tool, "bench", "measure frames per second off-screen",
        "Draws N frames at evenly spaced ticks over the composition's length\n"
        "off-screen, and prints frames per second, milliseconds per frame (the GL\n"
        "finished with each frame) and the CPU time per frame split into parameter\n"
        "evaluation and drawing; then the same for an empty composition of the same\n"
        "size: the floor the device alone costs.\n");
    command->add_option("DOC", options->path, "the document")->required();
    command->add_option("--frames", options->frames, "how many frames, 1 to 1000000 (default 100)")
        ->option_text("N")
        ->check(CLI::Range(1, 1000000));
    add_size_option(*command, "--size", options->width, options->height, kMaxFrameSide,
                    "window size (default: the composition's layout size)");
    add_plugins_option(*command, options->plugins);
    command->callback([options, &status] { status = run_bench(*options); });
}

}  // namespace vistrada::tools
