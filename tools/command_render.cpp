// vistrada render DOC (--tick T | --time SECONDS | --frames FROM:TO:STEP) [--size WxH] -o OUT
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/gl_window.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "player/string_format.h"
#include "tools/command.h"
#include "tools/frame_renderer.h"
#include "tools/png_writer.h"
#include "tools/size_argument.h"
#include "tools/tick_list.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

namespace {

struct RenderOptions {
    std::string document;
    std::string output;
    std::string plugins;
    std::string tick, time, frames;
    int width = 0, height = 0;
};

// Parses the command line; returns 0 or the exit status of a usage error.
int parse(const Arguments& arguments, RenderOptions& options) {
    const Command& command = find_command("render");
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto next = [&](const char* what) -> const std::string* {
            if (++i < arguments.size()) return &arguments[i];
            usage_error(command, argument + " needs " + what);
            return nullptr;
        };
        const std::string* value = nullptr;
        if (argument == "--tick") {
            if (!(value = next("a tick"))) return kUsageError;
            options.tick = *value;
        } else if (argument == "--time") {
            if (!(value = next("seconds"))) return kUsageError;
            options.time = *value;
        } else if (argument == "--frames") {
            if (!(value = next("FROM:TO:STEP"))) return kUsageError;
            options.frames = *value;
        } else if (argument == "--size") {
            if (!(value = next("WxH"))) return kUsageError;
            if (!parse_size(*value, options.width, options.height))
                return usage_error(command, "--size needs WxH, e.g. 640x480");
        } else if (argument == "-o" || argument == "--output") {
            if (!(value = next("a file or folder"))) return kUsageError;
            options.output = *value;
        } else if (argument == "--plugins") {
            if (!(value = next("a directory"))) return kUsageError;
            options.plugins = *value;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage_error(command, "unknown option '" + argument + "'");
        } else if (options.document.empty()) {
            options.document = argument;
        } else {
            return usage_error(command, "only one document at a time");
        }
    }
    if (options.document.empty()) return usage_error(command, "which document?");
    if (options.output.empty()) return usage_error(command, "where to? (-o OUT)");
    const int choices = !options.tick.empty() + !options.time.empty() + !options.frames.empty();
    if (choices != 1) return usage_error(command, "give one of --tick, --time or --frames");
    return 0;
}

// The ticks to draw, from whichever option was given.
bool ticks_of(const RenderOptions& options, const TimeContext& time_context, std::vector<int32_t>& ticks,
              std::string& error) {
    if (!options.time.empty()) {
        char* end = nullptr;
        const double seconds = std::strtod(options.time.c_str(), &end);
        if (end == options.time.c_str() || *end) {
            error = "--time needs seconds, e.g. 12.5";
            return false;
        }
        ticks = {tick_at_seconds(seconds, time_context)};
        return true;
    }
    const std::string& list = options.tick.empty() ? options.frames : options.tick;
    if (!options.frames.empty() && list.find(':') == std::string::npos) {
        error = "--frames needs FROM:TO:STEP in ticks";
        return false;
    }
    auto parsed = parse_tick_list(list, error);
    if (!parsed) return false;
    if (!options.tick.empty() && parsed->size() != 1) {
        error = "--tick takes one tick; use --frames for several";
        return false;
    }
    ticks = std::move(*parsed);
    return true;
}

}  // namespace

int run_render(const Arguments& arguments) {
    RenderOptions options;
    if (const int status = parse(arguments, options)) return status;
    platform::prefer_offscreen_video();

    ClassRegistry registry;
    setup_registry(registry, options.plugins);
    Document document;
    if (const uint32_t status = load_document_file(options.document.c_str(), registry, document); status != 0)
        return int(status);

    FrameRenderer renderer(document);
    std::string error;
    if (!renderer.open(options.width, options.height, error)) {
        std::fprintf(stderr, "vistrada render: %s\n", error.c_str());
        return 1;
    }
    std::vector<int32_t> ticks;
    if (!ticks_of(options, renderer.time_context(), ticks, error))
        return usage_error(find_command("render"), error);

    const bool sequence = !options.frames.empty();
    if (sequence) {
        std::error_code made;
        std::filesystem::create_directories(options.output, made);
        if (made) {
            std::fprintf(stderr, "vistrada render: cannot make the folder '%s': %s\n", options.output.c_str(),
                         made.message().c_str());
            return 1;
        }
    }
    for (size_t i = 0; i < ticks.size(); ++i) {
        int width = 0, height = 0;
        const auto rgb = renderer.render(ticks[i], width, height);
        const std::string path =
            sequence ? (std::filesystem::path(options.output) / string_printf("frame_%06zu.png", i)).string()
                     : options.output;
        if (!write_png_rgb(path, rgb, width, height, error)) {
            std::fprintf(stderr, "vistrada render: %s\n", error.c_str());
            return 1;
        }
        if (sequence) std::fprintf(stderr, "\rframe %zu/%zu (tick %d)", i + 1, ticks.size(), ticks[i]);
    }
    if (sequence) std::fprintf(stderr, "\n");
    return 0;
}

}  // namespace vistrada::tools
