// vistrada render DOC (--tick T | --time SECONDS | --frames FROM:TO:STEP) [--size WxH] -o OUT
// vistrada render DOC --video OUT.mp4 [--fps N] [--size WxH] [--music FILE] [--codec NAME] [--crf N]
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/gl_window.h"
#include "platform/video_writer.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "base/string_format.h"
#include "tools/command.h"
#include "tools/frame_renderer.h"
#include "tools/music_file.h"
#include "effects/png_writer.h"
#include "tools/progress_bar.h"
#include "tools/size_argument.h"
#include "tools/tick_list.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

namespace {

// Draws a document into PNG pictures or, with --video, into an encoded video with music.
// run_render checks the command line, loads the document through a registry and then takes one of
// two paths. capture_video steps through the whole composition at a fixed frame rate and feeds
// each picture to a VideoWriter; the other path gets a list of ticks from ticks_of and writes one
// PNG for each. Both draw with a FrameRenderer, which is opened first and also supplies the time
// context that relates seconds and frames to ticks.
struct RenderOptions {
    std::string document;
    std::string output;
    std::string plugins;
    std::string tick, time, frames;
    // Zeros mean that no size was given: a video then takes the layout's size, and the picture
    // path hands the zeros on to the renderer.
    int width = 0, height = 0;
    // Video capture.
    std::string video, music, codec;
    // 0 and -1 mark options that were not given. The marks differ because 0 is a valid --crf,
    // while --fps starts at 1.
    int fps = 0, crf = -1;
};

// The whole text must be one number within the inclusive range: "30" passes, while "30x" leaves a
// rest and "+30" is refused by from_chars. The value is overwritten even when the range test
// fails, as with 2000 against a limit of 1000, so callers must give up on false.
bool parse_int(const std::string& text, int low, int high, int& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && value >= low && value <= high;
}

// Parses the command line; returns 0 or the exit status of a usage error.
int parse(const Arguments& arguments, RenderOptions& options) {
    const Command& command = find_command("render");
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves i onto the option's value and returns it, or reports a usage error and returns
        // null. The message can name the option because the reference bound above does not move
        // with i. On null the caller has to return kUsageError itself.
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
        } else if (argument == "--video") {
            if (!(value = next("a file, e.g. out.mp4"))) return kUsageError;
            options.video = *value;
        } else if (argument == "--fps") {
            if (!(value = next("frames per second"))) return kUsageError;
            if (!parse_int(*value, 1, 1000, options.fps))
                return usage_error(command, "--fps needs frames per second from 1 to 1000");
        } else if (argument == "--music") {
            if (!(value = next("an MP3 file"))) return kUsageError;
            options.music = *value;
        } else if (argument == "--codec") {
            if (!(value = next("an encoder name"))) return kUsageError;
            options.codec = *value;
        } else if (argument == "--crf") {
            if (!(value = next("a number from 0 to 51"))) return kUsageError;
            if (!parse_int(*value, 0, 51, options.crf))
                return usage_error(command, "--crf needs a number from 0 to 51");
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" does not get here, since the test asks for more than one character; it is
            // taken as a document name.
            return usage_error(command, "unknown option '" + argument + "'");
        } else if (options.document.empty()) {
            options.document = argument;
        } else {
            return usage_error(command, "only one document at a time");
        }
    }
    if (options.document.empty()) return usage_error(command, "which document?");
    // Video mode is settled first and returns, so the checks after this block concern pictures
    // only.
    if (!options.video.empty()) {
        if (!options.tick.empty() || !options.time.empty() || !options.frames.empty() || !options.output.empty())
            return usage_error(command,
                               "--video captures the whole composition; leave out --tick, --time, --frames and -o");
        // 641x480 is refused here. A size that was not given is 0x0 and passes; capture_video then
        // works out an even one.
        if (options.width % 2 || options.height % 2)
            return usage_error(command, "--size for a video needs an even width and height (H.264 4:2:0)");
        return 0;
    }
    // The defaults of 0 and -1 lie outside what the parser accepts, so even --crf 0 is noticed
    // when --video is missing.
    if (options.fps || !options.music.empty() || !options.codec.empty() || options.crf >= 0)
        return usage_error(command, "--fps, --music, --codec and --crf go with --video");
    if (options.output.empty()) return usage_error(command, "where to? (-o OUT)");
    // Each option with a value adds 1: --tick together with --frames makes 2 and none of them
    // makes 0, and both are refused.
    const int choices = !options.tick.empty() + !options.time.empty() + !options.frames.empty();
    if (choices != 1) return usage_error(command, "give one of --tick, --time or --frames");
    return 0;
}

// The ticks to draw, from whichever option was given.
bool ticks_of(const RenderOptions& options, const TimeContext& time_context, std::vector<int32_t>& ticks,
              std::string& error) {
    // parse has made sure that exactly one of the three texts is filled, so the first match
    // decides. A false result comes with its reason in error.
    if (!options.time.empty()) {
        char* end = nullptr;
        const double seconds = std::strtod(options.time.c_str(), &end);
        // Refuses text that does not start with a number and text that goes on after it, such as
        // "12.5s", where the conversion stops at the s.
        if (end == options.time.c_str() || *end) {
            error = "--time needs seconds, e.g. 12.5";
            return false;
        }
        ticks = {tick_at_seconds(seconds, time_context)};
        return true;
    }
    // --tick and --frames share one parser, and the checks around it hold each to its own form:
    // --frames 100 has no colon and is refused, as is a --tick text that yields several ticks.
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

// The music for the video: --music, else the document's music file. Empty
// bytes and no error: a video without sound.
bool music_for_video(const RenderOptions& options, const Document& document, std::string& path,
                     std::vector<uint8_t>& bytes, std::string& error) {
    // The path goes back to the caller, which names it in its summary. Only a failed search for
    // the document's music is forgiven: once there is a path, from either source, a file that is
    // unreadable or empty ends the capture.
    path = options.music;
    if (path.empty()) {
        path = find_music(document.music_file, options.document);
        if (path.empty()) {
            // The joined string is a temporary that lives until the end of the whole call, so its
            // c_str() stays valid for fprintf.
            std::fprintf(stderr, "vistrada render: %s; the video has no sound (give --music FILE).\n",
                         document.music_file.empty()
                             ? "the document names no music"
                             : ("the document's music '" + document.music_file +
                                "' is neither there nor next to the document")
                                   .c_str());
            return true;
        }
    }
    if (!read_whole_file(path, bytes)) {
        error = "cannot read the music '" + path + "'";
        return false;
    }
    // Empty bytes tell the caller to make a video without sound, so an empty file has to be an
    // error or the music would go missing without a word.
    if (bytes.empty()) {
        error = "the music '" + path + "' is empty";
        return false;
    }
    return true;
}

// Draws every frame at frame / fps seconds up to the composition's length and
// encodes them with the music, however long each frame takes.
int capture_video(const RenderOptions& options, Document& document) {
    const Composition& composition = *document.composition;
    int width = options.width, height = options.height;
    if (width == 0) {
        // H.264 in 4:2:0 needs even sizes: an odd layout gets one more row or
        // column, which the device fills with the background as a window of
        // that size would.
        width = composition.get_layout_width() + composition.get_layout_width() % 2;
        height = composition.get_layout_height() + composition.get_layout_height() % 2;
        if (width != composition.get_layout_width() || height != composition.get_layout_height())
            std::fprintf(stderr, "vistrada render: the layout is %dx%d; the video is %dx%d (H.264 needs even sizes).\n",
                         composition.get_layout_width(), composition.get_layout_height(), width, height);
    }
    // Covers a size from the command line as well as one from the layout. An empty layout is still
    // 0 after the rounding and stops here, before a renderer is opened.
    if (width < 2 || height < 2 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "vistrada render: a %dx%d layout cannot be captured; give --size WxH.\n", width, height);
        return 1;
    }

    std::string music_path, error;
    std::vector<uint8_t> music;
    // The music is read before the video file is opened, so a music error ends the command without
    // starting the output.
    if (!music_for_video(options, document, music_path, music, error)) {
        std::fprintf(stderr, "vistrada render: %s\n", error.c_str());
        return 1;
    }

    FrameRenderer renderer(document);
    if (!renderer.open(width, height, error)) {
        std::fprintf(stderr, "vistrada render: %s\n", error.c_str());
        return 1;
    }
    platform::VideoSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = options.fps ? options.fps : 30;
    settings.encoder = options.codec;
    // A negative value means no --crf, and the settings keep the default they were built with.
    if (options.crf >= 0) settings.crf = options.crf;
    // The count needs the renderer's time context, hence the open above. It is also known before
    // the writer opens, so a composition with nothing to capture starts no output file.
    const int64_t frames = frames_before_tick(composition.get_length(), settings.fps, renderer.time_context());
    if (frames == 0) {
        std::fprintf(stderr,
                     "vistrada render: nothing to capture: the composition is %d ticks long at %g ticks per "
                     "second.\n",
                     composition.get_length(), renderer.time_context().ticks_per_second());
        return 1;
    }

    platform::VideoWriter writer;
    if (!writer.open(options.video, settings, music, error)) {
        std::fprintf(stderr, "vistrada render: %s\n", error.c_str());
        return 1;
    }
    if (!writer.encoder_note().empty()) std::fprintf(stderr, "vistrada render: %s.\n", writer.encoder_note().c_str());
    // The duration follows from the frame count: 90 frames at 30 per second last 3 seconds. The
    // cast to double keeps the fraction, where 100 / 30 in integers would give 3.
    std::fprintf(stderr, "vistrada render: %s: %lld frames (%s) at %dx%d, %d fps, %s, %s\n", options.video.c_str(),
                 (long long)frames, format_duration(double(frames) / settings.fps).c_str(), width, height,
                 settings.fps, writer.encoder_name().c_str(),
                 writer.has_audio() ? ("music '" + music_path + "' as AAC").c_str() : "no sound");

    ProgressBar progress(frames);
    progress.update(0);
    std::vector<uint8_t> rgb;
    // Time comes from the frame number, not from a clock: frame 45 at 30 per second stands for 1.5
    // seconds. rgb is declared outside the loop so that its storage can be used again.
    for (int64_t frame = 0; frame < frames; ++frame) {
        int drawn_width = 0, drawn_height = 0;
        renderer.render(tick_at_frame(frame, settings.fps, renderer.time_context()), rgb, drawn_width, drawn_height);
        // The writer was opened for one fixed size, so a picture of any other size must not reach
        // add_frame. The newline that starts the message leaves the progress line.
        if (drawn_width != width || drawn_height != height) {
            std::fprintf(stderr, "\nvistrada render: the device drew %dx%d instead of %dx%d.\n", drawn_width,
                         drawn_height, width, height);
            return 1;
        }
        if (!writer.add_frame(rgb, error)) {
            std::fprintf(stderr, "\nvistrada render: %s\n", error.c_str());
            return 1;
        }
        // Counts finished frames, so the last one brings the bar to its total.
        progress.update(frame + 1);
    }
    // The success message has to wait for this step: it can still fail after every frame has been
    // accepted.
    if (!writer.finish(error)) {
        std::fprintf(stderr, "\nvistrada render: %s\n", error.c_str());
        return 1;
    }
    progress.finish();
    const double seconds = progress.elapsed();
    // The rate is drawing speed, not playback speed: 300 frames in 10 seconds print 30.0. With no
    // measurable time it prints 0.0 instead of dividing by zero.
    std::fprintf(stderr, "vistrada render: wrote %s: %lld frames in %s (%.1f frames per second)\n",
                 options.video.c_str(), (long long)frames, format_duration(seconds).c_str(),
                 seconds > 0 ? double(frames) / seconds : 0.0);
    return 0;
}

}  // namespace

int run_render(const Arguments& arguments) {
    RenderOptions options;
    if (const int status = parse(arguments, options)) return status;
    // Set ahead of the load and of both paths' renderers, so pictures and video start under the
    // same preference.
    platform::prefer_offscreen_video();

    // Locals are destroyed in reverse order, so the registry outlives the document loaded through
    // it, and both outlive the renderer.
    ClassRegistry registry;
    setup_registry(registry, options.plugins);
    Document document;
    if (const uint32_t status = load_document_file(options.document.c_str(), registry, document); status != 0)
        return int(status);

    if (!options.video.empty()) return capture_video(options, document);

    FrameRenderer renderer(document);
    std::string error;
    if (!renderer.open(options.width, options.height, error)) {
        std::fprintf(stderr, "vistrada render: %s\n", error.c_str());
        return 1;
    }
    std::vector<int32_t> ticks;
    // --time becomes a tick only through the time context, so these values are checked after the
    // renderer has opened. A bad one still counts as a usage error.
    if (!ticks_of(options, renderer.time_context(), ticks, error))
        return usage_error(find_command("render"), error);

    // With --frames the output is a folder, even if the range holds a single tick; otherwise it is
    // the picture file itself.
    const bool sequence = !options.frames.empty();
    if (sequence) {
        std::error_code made;
        // An existing folder is no error, and missing parents are made too. Failures arrive in the
        // error code instead of as an exception.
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
        // Pictures are numbered by their place in the list, not by tick: ticks 100, 150 and 200
        // become frame_000000.png, frame_000001.png and frame_000002.png.
        const std::string path =
            sequence ? (std::filesystem::path(options.output) / string_printf("frame_%06zu.png", i)).string()
                     : options.output;
        // The first failed write ends the run; pictures written before it stay in the folder.
        if (!write_png_rgb(path, rgb, width, height, error)) {
            std::fprintf(stderr, "vistrada render: %s\n", error.c_str());
            return 1;
        }
        // The carriage return draws each count over the last one, and the newline after the loop
        // ends that line.
        if (sequence) std::fprintf(stderr, "\rframe %zu/%zu (tick %d)", i + 1, ticks.size(), ticks[i]);
    }
    if (sequence) std::fprintf(stderr, "\n");
    return 0;
}

}  // namespace vistrada::tools
