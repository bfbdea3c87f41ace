// vistrada render DOC (--tick T | --time SECONDS | --frames FROM:TO:STEP) [--size WxH] -o OUT
// vistrada render DOC --video OUT.mp4 [--fps N] [--size WxH] [--music FILE] [--codec NAME] [--crf N]
#include <climits>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/string_format.h"
#include "base/whole_file.h"
#include "effects/png_writer.h"
#include "platform/gl_window.h"
#include "platform/video_writer.h"
#include "player/class_registry.h"
#include "player/composition.h"
#include "player/document.h"
#include "tools/audio/music_file.h"
#include "tools/authoring/name_encoding.h"
#include "tools/cli/command_line.h"
#include "tools/cli/size_argument.h"
#include "tools/cli/tick_list.h"
#include "tools/cli/tool_registry.h"
#include "tools/commands/commands.h"
#include "tools/rendering/frame_renderer.h"
#include "tools/rendering/progress_bar.h"

namespace vistrada::tools {

namespace {

// Draws chosen ticks of a document into PNG files, or captures the whole composition as a video
// with music. run_render rejects bad option mixes, loads the document and branches on --video:
// render_pictures turns --tick, --time or --frames into a tick list and writes one file per tick,
// while capture_video settles size and music, then feeds each frame to a VideoWriter. Both draw
// through a FrameRenderer, whose time context ties ticks to seconds, so it is opened before ticks
// are computed. The first step to return a nonzero status ends the command.
constexpr const char* kCommand = "render";

struct RenderOptions {
    std::string document;
    std::string output;
    std::string plugins;
    // Kept as text, so that empty means not given and ticks_of can quote what was typed in its
    // errors.
    std::string tick, time, frames;
    // 0 means that no --size was given and the layout's size is used.
    int width = 0, height = 0;
    // Video capture.
    std::string video, music, codec;
    // Both defaults lie outside what the option checks admit, which marks the option as absent:
    // --fps starts at 1, but --crf starts at 0, so 0 cannot be its mark.
    int fps = 0, crf = -1;
};

// The choices a command line made that its parser cannot check alone.
int check_choices(const RenderOptions& options) {
    const char* command = kCommand;
    // --video decides which set of options is legal. Both sets are checked before the document is
    // loaded, so a mistake is reported without waiting for that.
    if (!options.video.empty()) {
        if (!options.tick.empty() || !options.time.empty() || !options.frames.empty() || !options.output.empty())
            return usage_error(command, "--video captures the whole composition; leave out --tick, --time, --frames and -o");
        // Without --size both are 0, which counts as even, and video_size adjusts the layout
        // instead. A given 641x480 is refused, not rounded.
        if (options.width % 2 || options.height % 2)
            return usage_error(command, "--size for a video needs an even width and height (H.264 4:2:0)");
        return 0;
    }
    if (options.fps || !options.music.empty() || !options.codec.empty() || options.crf >= 0)
        return usage_error(command, "--fps, --music, --codec and --crf go with --video");
    if (options.output.empty()) return usage_error(command, "where to? (-o OUT)");
    // Each term is 0 or 1, so the sum counts the options given: --tick with --time makes 2, none
    // makes 0, and both are refused.
    const int choices = !options.tick.empty() + !options.time.empty() + !options.frames.empty();
    if (choices != 1) return usage_error(command, "give one of --tick, --time or --frames");
    return 0;
}

// The ticks to draw, from whichever option was given.
bool ticks_of(const RenderOptions& options, const TimeContext& time_context, std::vector<int32_t>& ticks,
              std::string& error) {
    // check_choices has made sure that exactly one of the three is set, so the order of the tests
    // hides nothing. When the result is false, ticks is left as it was.
    if (!options.time.empty()) {
        char* end = nullptr;
        const double seconds = std::strtod(options.time.c_str(), &end);
        // Refuses text without a number (end did not move), text after the number as in 12.5s
        // (*end is not the terminator), and inf or nan, which strtod accepts.
        if (end == options.time.c_str() || *end || !std::isfinite(seconds)) {
            error = "--time: '" + options.time + "' is not a number of seconds, e.g. 12.5";
            return false;
        }
        // The player's clock is a 32-bit count of milliseconds.
        if (std::fabs(seconds) * 1000.0 > double(INT32_MAX)) {
            // INT32_MAX milliseconds are 2147483.647 s, so 2147483 passes and 2147484 is refused,
            // and likewise below zero. The comparison is made in double, before anything narrows
            // the value to 32 bits.
            error = "--time: " + options.time + " s is beyond the player's clock (about 24.8 days either way)";
            return false;
        }
        ticks = {tick_at_seconds(seconds, time_context)};
        return true;
    }
    // --tick and --frames share one parser, and the tests around it keep their forms apart:
    // --frames 40 has no colon and is refused before parsing, while a --tick text that yields
    // several ticks is refused after it.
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
// bytes and status 0: a video without sound.
int music_for_video(const RenderOptions& options, const Document& document, std::string& path,
                    std::vector<uint8_t>& bytes) {
    // path is also a result: it tells the caller which file was used, for its message. A given
    // --music is read as it stands, without the search next to the document.
    path = options.music;
    if (path.empty()) {
        path = find_music(document.music_file, options.document);
        if (path.empty()) {
            // Only a warning, since a document may go without music. The joined string is a
            // temporary that lives until fprintf returns, so its c_str() stays valid for the call.
            std::fprintf(stderr, "vistrada render: %s; the video has no sound (give --music FILE)\n",
                         document.music_file.empty()
                             ? "the document names no music"
                             : ("the document's music '" + printable_name(document.music_file) +
                                "' is neither there nor next to the document")
                                   .c_str());
            return 0;
        }
    }
    std::string why;
    // From here on a file has been chosen, so failing to read it ends the command instead of
    // falling back to a silent video.
    if (read_regular_file(path, bytes, why) != ReadFailure::kNone)
        return fail(kCommand, "cannot read the music '" + path + "'", why, kNoInput);
    // An empty file has to be refused here, because empty bytes with status 0 would tell the
    // caller that no sound is wanted.
    if (bytes.empty()) return fail(kCommand, "cannot use the music '" + path + "'", "the file is empty", kDataError);
    return 0;
}

// The frame size of a capture: --size, else the layout made even.
int video_size(const RenderOptions& options, const Composition& composition, int& width, int& height) {
    width = options.width;
    height = options.height;
    // A given size has already passed the even test in check_choices.
    if (width != 0) return 0;
    // H.264 in 4:2:0 needs even sizes: an odd layout gets one more row or
    // column, which the device fills with the background as a window of
    // that size would.
    width = composition.get_layout_width() + composition.get_layout_width() % 2;
    // Adding the remainder adds 1 to an odd side and 0 to an even one: a 641x359 layout becomes
    // 642x360, and 640x360 stays as it is.
    height = composition.get_layout_height() + composition.get_layout_height() % 2;
    // Checked after the rounding, so that the size judged is the one drawn.
    if (const int status = check_frame_size(kCommand, width, height, 2)) return status;
    if (width != composition.get_layout_width() || height != composition.get_layout_height())
        std::fprintf(stderr, "vistrada render: the layout is %dx%d; the video is %dx%d (H.264 needs even sizes)\n",
                     composition.get_layout_width(), composition.get_layout_height(), width, height);
    return 0;
}

// Draws every frame at frame / fps seconds up to the composition's length and
// encodes them with the music, however long each frame takes.
int capture_video(const RenderOptions& options, Document& document) {
    const Composition& composition = *document.composition;
    int width = 0, height = 0;
    // Size and music are settled first because they need neither renderer nor writer; a bad choice
    // ends here before the output is opened.
    if (const int status = video_size(options, composition, width, height)) return status;
    std::string music_path, error;
    std::vector<uint8_t> music;
    if (const int status = music_for_video(options, document, music_path, music)) return status;

    FrameRenderer renderer(document);
    if (!renderer.open(width, height, error)) return fail(kCommand, "cannot draw", error, kUnavailable);
    platform::VideoSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = options.fps ? options.fps : 30;
    settings.encoder = options.codec;
    // Left alone when --crf is absent, so the default in VideoSettings stands.
    if (options.crf >= 0) settings.crf = options.crf;
    // Fixes the length of the loop from the composition's last tick and the frame rate. A result
    // of 900 at 30 fps is a video of 30 seconds.
    const int64_t frames = frames_before_tick(composition.get_length(), settings.fps, renderer.time_context());
    // Tested before the writer opens the output, so a composition without frames creates no file.
    if (frames == 0)
        return fail(kCommand, "nothing to capture",
                    string_printf("the composition is %d ticks long at %g ticks per second",
                                  composition.get_length(), renderer.time_context().ticks_per_second()),
                    kDataError);

    platform::VideoWriter writer;
    // The music goes in whole at opening. Afterwards has_audio() tells whether the video got a
    // sound track, which the message below reports.
    if (!writer.open(options.video, settings, music, error))
        return fail(kCommand, "cannot capture '" + options.video + "'", error, kCannotCreate);
    if (!writer.encoder_note().empty()) std::fprintf(stderr, "vistrada render: %s\n", writer.encoder_note().c_str());
    std::fprintf(stderr, "vistrada render: %s: %lld frames (%s) at %dx%d, %d fps, %s, %s\n", options.video.c_str(),
                 (long long)frames, format_duration(double(frames) / settings.fps).c_str(), width, height,
                 settings.fps, writer.encoder_name().c_str(),
                 writer.has_audio() ? ("music '" + music_path + "' as AAC").c_str() : "no sound");

    ProgressBar progress(frames);
    // Shows the bar at 0 before the first frame, which may take a while.
    progress.update(0);
    // One buffer serves the whole loop: render() fills it and add_frame() takes the picture from
    // it before the next frame is drawn.
    std::vector<uint8_t> rgb;
    for (int64_t frame = 0; frame < frames; ++frame) {
        int drawn_width = 0, drawn_height = 0;
        // The tick follows from the frame number and not from elapsed time: frame 45 at 30 fps is
        // drawn for 1.5 s, however slow the frames before it were.
        renderer.render(tick_at_frame(frame, settings.fps, renderer.time_context()), rgb, drawn_width, drawn_height);
        // The writer was opened for width x height, so a picture of another size must not reach
        // add_frame().
        if (drawn_width != width || drawn_height != height) {
            // The bar is ended before fail() reports, so that the two do not mix on the terminal.
            progress.finish();
            return fail(kCommand, "cannot capture '" + options.video + "'",
                        string_printf("the device drew %dx%d instead of %dx%d", drawn_width, drawn_height, width,
                                      height),
                        kInternalError);
        }
        if (!writer.add_frame(rgb, error)) {
            progress.finish();
            return fail(kCommand, "cannot write '" + options.video + "'", error, kIoError);
        }
        // This frame is done, hence the + 1; the last update equals the total given to the bar.
        progress.update(frame + 1);
    }
    progress.finish();
    // The capture counts as a success only after finish(), which can still fail when every frame
    // was accepted.
    if (!writer.finish(error)) return fail(kCommand, "cannot write '" + options.video + "'", error, kIoError);
    // May be 0 for a very short run; the rate is then printed as 0.0 instead of dividing by zero.
    const double seconds = progress.elapsed();
    std::fprintf(stderr, "vistrada render: wrote %s: %lld frames in %s (%.1f frames per second)\n",
                 options.video.c_str(), (long long)frames, format_duration(seconds).c_str(),
                 seconds > 0 ? double(frames) / seconds : 0.0);
    return 0;
}

// The layout size, when no --size is given, within what the tool draws.
int frame_size(const RenderOptions& options, const Composition& composition, int& width, int& height) {
    // Each side falls back to the layout on its own. Unlike in video_size, an odd side stays odd,
    // since PNG does not need even sizes.
    width = options.width ? options.width : composition.get_layout_width();
    height = options.height ? options.height : composition.get_layout_height();
    return check_frame_size(kCommand, width, height);
}

int render_pictures(const RenderOptions& options, Document& document) {
    int width = 0, height = 0;
    if (const int status = frame_size(options, *document.composition, width, height)) return status;
    FrameRenderer renderer(document);
    std::string error;
    if (!renderer.open(width, height, error)) return fail(kCommand, "cannot draw", error, kUnavailable);
    std::vector<int32_t> ticks;
    // Parsed only now because --time needs the opened renderer's time context. Bad ticks are
    // therefore reported after loading, yet before any folder or file is made.
    if (!ticks_of(options, renderer.time_context(), ticks, error)) return usage_error(kCommand, error);

    // --frames writes numbered files into a folder even if it yields a single tick; --tick and
    // --time write exactly the file named.
    const bool sequence = !options.frames.empty();
    if (sequence) {
        std::error_code made;
        // A folder that exists already is no error, so a second run writes into it again.
        std::filesystem::create_directories(options.output, made);
        if (made) return fail(kCommand, "cannot make the folder '" + options.output + "'", made.message(), kCannotCreate);
    }
    // Made in both cases, but only a sequence updates and finishes it, so a single picture leaves
    // it unused.
    ProgressBar progress(int64_t(ticks.size()));
    for (size_t i = 0; i < ticks.size(); ++i) {
        int drawn_width = 0, drawn_height = 0;
        const auto rgb = renderer.render(ticks[i], drawn_width, drawn_height);
        // The number is the place in the list, not the tick: ticks 100 and 200 become
        // frame_000000.png and frame_000001.png. The leading zeros keep the names in drawing order
        // when sorted.
        const std::string path =
            sequence ? (std::filesystem::path(options.output) / string_printf("frame_%06zu.png", i)).string()
                     : options.output;
        // The picture is encoded in memory first, so a failure to encode leaves no half-written
        // file for this frame.
        std::vector<uint8_t> png;
        if (!encode_png_rgb(rgb, drawn_width, drawn_height, png, error))
            return fail(kCommand, "cannot encode '" + path + "'", error, kInternalError);
        // The status from write_output is passed on unchanged. Frames written before the failure
        // are not removed.
        if (const int status = write_output(kCommand, path, png)) {
            if (sequence) progress.finish();
            return status;
        }
        if (sequence) progress.update(int64_t(i + 1));
    }
    if (sequence) progress.finish();
    return 0;
}

int run_render(const RenderOptions& options) {
    if (const int status = check_choices(options)) return status;
    // Set before the registry, the document and the renderer, so that the preference is in place
    // before anything opens a graphics context.
    platform::prefer_offscreen_video();
    ClassRegistry registry;
    if (const int status = setup_command_registry(kCommand, registry, options.plugins)) return status;
    Document document;
    if (const int status = load_command_document(kCommand, options.document, registry, document)) return status;
    return options.video.empty() ? render_pictures(options, document) : capture_video(options, document);
}

}  // namespace

void add_render_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App* command = add_command(
        tool, kCommand, "draw frames into PNG files, or capture a video",
        "Draws frames exactly as the player would at those times, off-screen (no\n"
        "display needed), and writes PNG files: one file OUT for --tick or --time,\n"
        "numbered files OUT/frame_000000.png, ... for --frames (a progress bar on\n"
        "stderr shows the frames done).\n"
        "\n"
        "With --video, captures the whole composition into a video file instead: frame\n"
        "N is drawn at exactly N / fps seconds (the tick the player computes when its\n"
        "music clock reads N x 1000 / fps milliseconds), however long a frame takes to\n"
        "draw, until the frame time reaches the composition's length. The frames are\n"
        "encoded as H.264 and the music, decoded from its MP3, as AAC, into the\n"
        "container the name asks for (.mp4, .mkv, .mov). A progress bar on stderr\n"
        "shows the frames done, frames per second and the time left.\n",
        "The carried demo: 'halcyra /em' writes its document and music (demo.dmo,\n"
        "music.mp3) next to the program, 'halcyra /ed' its modules; then\n"
        "  vistrada render DIR/demo.dmo --plugins DIR --video halcyra.mp4\n"
        "with DIR the program's folder captures it (the music is found next to the\n"
        "document). A failed capture leaves no video file behind.\n");
    command->add_option("DOC", options->document, "the document")->required();
    command->add_option("--tick", options->tick, "the frame at tick T of the composition")->option_text("T");
    command->add_option("--time", options->time, "the frame the player draws when the music is at SECONDS")
        ->option_text("SECONDS");
    command->add_option("--frames", options->frames, "frames at ticks FROM, FROM+STEP, ... up to TO")
        ->option_text("FROM:TO:STEP");
    add_size_option(*command, "--size", options->width, options->height, kMaxFrameSide,
                    "frame size, at most " + std::to_string(kMaxFrameSide) + "x" + std::to_string(kMaxFrameSide) +
                        " (default: the composition's layout size; another aspect shows the layout letterboxed, "
                        "as a window of that size would; even sides for --video)");
    command->add_option("-o,--output", options->output, "the PNG file, or the folder for --frames")
        ->option_text("OUT");
    command->add_option("--video", options->video, "capture the whole composition into this video file")
        ->option_text("OUT.mp4");
    command->add_option("--fps", options->fps, "video frames per second (default 30)")
        ->option_text("N")
        ->check(CLI::Range(1, 1000));
    command
        ->add_option("--music", options->music,
                     "the MP3 to put under the pictures (default: the document's music file, as stored or next to "
                     "the document; without one the video has no sound)")
        ->option_text("FILE");
    command
        ->add_option("--codec", options->codec,
                     "an FFmpeg video encoder (default libx264; without it, another H.264 encoder, else mpeg4, and "
                     "says so)")
        ->option_text("NAME");
    command->add_option("--crf", options->crf, "libx264's quality, 0 (lossless) to 51 (default 18)")
        ->option_text("N")
        ->check(CLI::Range(0, 51));
    add_plugins_option(*command, options->plugins);
    command->callback([options, &status] { status = run_render(*options); });
}

}  // namespace vistrada::tools
