// vistrada scene info FILE [--json] | dump FILE [-o OUT] | resave IN OUT |
//   render FILE [--camera N|NAME] [--time S | --frames FROM:TO:STEP] -o OUT
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/string_format.h"
#include "effects/png_writer.h"
#include "scene/core/kyr_stream.h"
#include "tools/cli/command_line.h"
#include "tools/cli/size_argument.h"
#include "tools/commands/commands.h"
#include "tools/model_import/model_import_sandbox.h"
#include "tools/model_import/scene_import.h"
#include "tools/rendering/progress_bar.h"
#include "tools/rendering/scene_renderer.h"
#include "tools/reports/scene_report.h"

namespace vistrada::tools {

namespace {

// Handles five jobs on scene files: summary, text dump, resave, drawing to PNG and import of a
// model. The first three load a KyrStream through load_scene and then report or save it.
// scene_render checks its options, opens a SceneFileRenderer and draws one picture per scene time;
// scene_import converts through ModelImportSandbox and writes afterwards. The subcommands share
// one SceneOptions, which works because the parser demands exactly one of them per run, and its
// callback stores the returned status for the caller.
constexpr const char* kCommand = "scene";

// Loads a scene file and finishes it as a player does after loading
// (buffer kinds, normals rebuilt from smoothing groups); on failure says why
// and gives the exit status.
int load_scene(KyrStream& stream, const std::string& path) {
    if (stream.LoadFile(path.c_str())) {
        // Keep this order: FinishPass() runs while the objects are registered, and the
        // registration is cleared before the caller prints or saves the scene.
        stream.RegisterAll();
        stream.FinishPass();
        stream.ClearRegistration();
        return 0;
    }
    // Called for its message alone: the 0 and the returned value are not used, because the
    // stream's own status is wanted.
    fail(kCommand, "cannot load '" + path + "'", stream.GetLastError(), 0);
    const uint32_t status = stream.GetLastErrorStatus();
    // A failure that left the stream's status at 0 would look like success to the caller, so it
    // becomes 5, the status for broken scene data.
    return status ? static_cast<int>(status) : 5;
}

struct SceneOptions {
    // input is FILE, IN or MODEL and output is OUT or SCENE, depending on the subcommand.
    std::string input, output;
    bool as_json = false;
    // scene render
    std::string camera, time, frames, background;
    // These start at a real size, unlike the 0 of the render command, because no layout size
    // stands in for them here.
    int width = 640;
    int height = 480;
    // scene import
    ModelImportOptions model;
};

// More frames than this are surely a typing error.
constexpr size_t kMaxSceneFrames = 100000;

// A number of seconds on the command line: finite.
bool parse_seconds(const std::string& text, double& seconds) {
    // The whole text must be a number: empty text leaves end at the start, 2.5s stops at the s,
    // and inf or nan fail the last test. seconds is written even when the result is false, so use
    // it only after true.
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(seconds);
}

// The scene times of --time or --frames.
bool scene_times(const SceneOptions& options, std::vector<double>& times, std::string& error) {
    if (options.frames.empty()) {
        // With neither --time nor --frames the list holds the single time 0.
        double seconds = 0.0;
        if (!options.time.empty() && !parse_seconds(options.time, seconds)) {
            error = "--time: '" + options.time + "' is not a number of seconds, e.g. 2.5";
            return false;
        }
        times.push_back(seconds);
        return true;
    }
    const size_t first = options.frames.find(':');
    // A missing colon gives npos, and the test below stops at that before any substr is taken. A
    // third colon lands in the step: in 0:2:1:5 parse_seconds gets 1:5 and refuses it.
    const size_t second = first == std::string::npos ? first : options.frames.find(':', first + 1);
    double from = 0, to = 0, step = 0;
    if (second == std::string::npos || !parse_seconds(options.frames.substr(0, first), from) ||
        !parse_seconds(options.frames.substr(first + 1, second - first - 1), to) ||
        !parse_seconds(options.frames.substr(second + 1), step) || step <= 0 || to < from) {
        error = "--frames: '" + options.frames + "' is not FROM:TO:STEP in seconds with FROM <= TO and STEP > 0";
        return false;
    }
    // The start counts as a frame, hence the + 1: 0:2:0.5 gives floor(4) + 1 = 5 times from 0 to
    // 2, and 0:1:0.4 gives floor(2.5) + 1 = 3, the last at 0.8.
    const double count = std::floor((to - from) / step) + 1;
    // Compared while still a double: a tiny step can give a count, even infinity, that size_t
    // cannot hold, and converting that would be undefined.
    if (count > double(kMaxSceneFrames)) {
        error = "--frames: " + string_printf("%.0f", count) + " frames; at most " + std::to_string(kMaxSceneFrames);
        return false;
    }
    // Each time is computed from its index instead of by adding step again and again, so rounding
    // errors do not build up over a long sequence.
    for (size_t i = 0; i < size_t(count); ++i) times.push_back(from + double(i) * step);
    return true;
}

// "R,G,B" with each from 0 to 1.
bool parse_background(const std::string& text, KyrColorRGB& color) {
    float rgb[3];
    char tail = 0;
    // The %c catches whatever follows the third number: 1,0.5,0 converts 3 items, while 1,0.5,0,1
    // converts 4 and is refused, as is a trailing space.
    if (std::sscanf(text.c_str(), "%f,%f,%f%c", &rgb[0], &rgb[1], &rgb[2], &tail) != 3) return false;
    // Written as a negated range so that nan, for which both comparisons are false, is refused
    // too. color is set only after all three values pass.
    for (float c : rgb)
        if (!(c >= 0.0f && c <= 1.0f)) return false;
    color = {rgb[0], rgb[1], rgb[2]};
    return true;
}

int scene_render(const SceneOptions& options) {
    // This and the other option mistakes below are reported before the scene file is opened.
    if (!options.time.empty() && !options.frames.empty())
        return usage_error(kCommand, "give --time or --frames, not both");
    std::vector<double> times;
    std::string error;
    if (!scene_times(options, times, error)) return usage_error(kCommand, error);
    // Holds the parsed value only. The renderer receives it just when --background was given, so
    // otherwise its own default stands.
    KyrColorRGB background{1, 1, 1};
    if (!options.background.empty() && !parse_background(options.background, background))
        return usage_error(kCommand, "--background: '" + options.background + "' is not R,G,B with each from 0 to 1");

    if (const int size_status = check_frame_size(kCommand, options.width, options.height)) return size_status;
    SceneFileRenderer renderer;
    // Handed to open() to fill, so that the exit status can tell one kind of failure from another.
    int status = 0;
    if (!renderer.open(options.input, options.width, options.height, error, status))
        return fail(kCommand, "cannot draw '" + options.input + "'", error, status);
    std::string notice;
    // Called even when --camera is absent, since the choice of a default is made there too. A
    // notice is not a failure: it is printed and drawing goes on.
    if (!renderer.choose_camera(options.camera, error, notice)) return fail(kCommand, "--camera", error, kUsageError);
    if (!notice.empty()) std::fprintf(stderr, "vistrada scene: %s\n", notice.c_str());
    if (!options.background.empty()) renderer.set_background(background);

    const bool sequence = !options.frames.empty();
    if (sequence) {
        std::error_code made;
        std::filesystem::create_directories(options.output, made);
        if (made) return fail(kCommand, "cannot make the folder '" + options.output + "'", made.message(), kCannotCreate);
    }
    // Stays null for a single picture, so each later use tests it first.
    std::unique_ptr<ProgressBar> progress;
    if (sequence) progress = std::make_unique<ProgressBar>(int64_t(times.size()));
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < times.size(); ++i) {
        // Times are kept as double for the arithmetic above and narrowed to float only here, where
        // the renderer takes them.
        renderer.render(float(times[i]), rgb);
        // Files are numbered by place in the list: for 1:2:0.5 the files 000000, 000001 and 000002
        // show seconds 1, 1.5 and 2.
        const std::string path =
            sequence ? (std::filesystem::path(options.output) / string_printf("frame_%06zu.png", i)).string()
                     : options.output;
        // render() reports no drawn size, so the size given to open() describes the buffer. A
        // failure stops the sequence and leaves the earlier files in place.
        if (!write_png_rgb(path, rgb, options.width, options.height, error))
            return fail(kCommand, "cannot write a frame", error, kIoError);
        if (progress) progress->update(int64_t(i + 1));
    }
    if (progress) progress->finish();
    return 0;
}

int scene_info(const SceneOptions& options) {
    KyrStream stream;
    if (const int status = load_scene(stream, options.input)) return status;
    if (options.as_json)
        std::printf("%s\n", scene_to_json(stream, options.input).dump(2).c_str());
    else
        print_scene_summary(stream, options.input, stdout);
    return 0;
}

int scene_dump(const SceneOptions& options) {
    KyrStream stream;
    if (const int status = load_scene(stream, options.input)) return status;
    const std::string text = scene_dump_text(stream, options.input);
    // Written by length and not through a format, so a percent sign or a zero byte in the text
    // comes out as it stands.
    if (options.output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    // The braces view the string's characters as bytes without copying them; text stays alive
    // until write_output returns.
    return write_output(kCommand, options.output, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

int scene_resave(const SceneOptions& options) {
    KyrStream stream;
    if (const int status = load_scene(stream, options.input)) return status;
    std::vector<uint8_t> bytes;
    // Saved to memory first, so a graph that does not save leaves OUT untouched. What is saved is
    // the scene as load_scene finished it, not a byte copy of IN.
    if (!stream.SaveBytes(bytes))
        return fail(kCommand, "cannot save '" + options.input + "'", "the scene graph does not save", kDataError);
    return write_output(kCommand, options.output, bytes);
}

int scene_import(const SceneOptions& options) {
    ImportedModel model;
    std::string error;
    // The conversion is packed into a function for the sandbox to run, with its result passed back
    // through made and why. It refers to options, which outlives the call to Run.
    const auto work = [&options](ImportedModel& made, std::string& why) {
        return SceneImport::Import(options.input, options.model, made, why);
    };
    // A nonzero result is itself the exit status. Write() comes only after this test, so a refused
    // model never gets as far as writing the scene.
    if (const int status = ModelImportSandbox::Run(work, {}, model, error))
        return fail(kCommand, "cannot import '" + options.input + "'", error, status);
    if (const int status = SceneImport::Write(model, options.output, error))
        return fail(kCommand, "cannot write the scene", error, status);
    if (options.as_json)
        std::printf("%s\n", model.summary.ToJson().dump(2).c_str());
    else
        model.summary.Print(stdout);
    // Returned in place of a plain 0, so that trouble with standard output can still show in the
    // exit status, although the scene is already written.
    return finish_standard_output(kCommand);
}

}  // namespace

void add_scene_command(CLI::App& tool, int& status) {
    // One object serves all the subcommands, and each callback holds a share of it, so it lives as
    // long as they do.
    auto options = std::make_shared<SceneOptions>();
    CLI::App* scene = add_command(
        tool, "scene", "inspect, dump or resave a scene file",
        "Works on scene files: a 21-byte \"Lumen3D Version\" header and a scene stream.\n",
        "A scene that fails to load prints why and exits with a status: 3 the file\n"
        "cannot be opened, 6 not a scene file (header or version), 5 the scene data is\n"
        "broken (truncated, unknown class, bad references).\n");
    // Exactly one subcommand must be given, so only one callback writes status and the shared
    // fields have one meaning per run.
    scene->require_subcommand(1, 1);

    CLI::App* info = add_command(
        *scene, "info", "print the version, top-level objects, class counts and totals",
        "Prints the version, the top-level objects, the number of objects of each class\n"
        "and the memory and disk totals. With --json, the same as one JSON object that\n"
        "also lists every object in save order with its references as indices into\n"
        "that list, and the fields of render states, textures, images, cameras and\n"
        "lights (docs/scene-info-json.md describes it).\n");
    info->add_option("FILE", options->input, "the scene file")->required();
    info->add_flag("--json", options->as_json, "print JSON instead of text");
    info->callback([options, &status] { status = scene_info(*options); });

    CLI::App* dump = add_command(*scene, "dump", "write the scene's text tree",
                                 "Writes the scene's text tree, every object expanded once, to OUT or\n"
                                 "stdout. Objects are named by their place in save order (#N, the index\n"
                                 "of 'scene info --json'); control characters in names show as \\xHH.\n");
    dump->add_option("FILE", options->input, "the scene file")->required();
    // Not required, unlike -o of render and import: an empty output makes scene_dump use stdout.
    dump->add_option("-o,--output", options->output, "the file to write (default: stdout)")->option_text("OUT");
    dump->callback([options, &status] { status = scene_dump(*options); });

    CLI::App* resave = add_command(*scene, "resave", "load a scene file and save it again",
                                   "Loads IN and saves it again as OUT.\n");
    resave->add_option("IN", options->input, "the scene file to read")->required();
    resave->add_option("OUT", options->output, "the scene file to write")->required();
    resave->callback([options, &status] { status = scene_resave(*options); });

    CLI::App* render = add_command(
        *scene, "render", "draw a scene file through one of its cameras into PNG files",
        "Draws the scene off-screen (no display needed) as the scene player draws a\n"
        "scene layer: render states propagated, controllers, world data and bounds\n"
        "updated at the scene time, then drawn through the camera with its depth\n"
        "partition. Writes one file OUT for --time (default: second 0), or numbered\n"
        "files OUT/frame_000000.png, ... for --frames. The scene's images are the\n"
        "files of their names beside the scene file (\"wood.png.1\" is \"wood.png\").\n",
        "The camera is the first of the scene's cameras (camera nodes, depth first)\n"
        "unless --camera names another by index or name; a scene without cameras is\n"
        "framed by a default camera looking down -z at the whole scene, and the\n"
        "command says so. A camera the scene does not have exits with status 64.\n");
    render->add_option("FILE", options->input, "the scene file")->required();
    render->add_option("--camera", options->camera, "the camera: its index or its camera node's name")
        ->option_text("N|NAME");
    // Taken as plain text without a check here; scene_times parses it later and words the error,
    // as it does for --frames.
    render->add_option("--time", options->time, "the scene time in seconds (default 0)")->option_text("SECONDS");
    render->add_option("--frames", options->frames, "scene times FROM, FROM+STEP, ... up to TO, in seconds")
        ->option_text("FROM:TO:STEP");
    add_size_option(*render, "--size", options->width, options->height, kMaxFrameSide,
                    "picture size, at most " + std::to_string(kMaxFrameSide) + "x" + std::to_string(kMaxFrameSide) +
                        " (default 640x480)");
    render->add_option("--background", options->background,
                       "the background colour, each from 0 to 1 (default: the renderer's, white)")
        ->option_text("R,G,B");
    // Required here, so scene_render can use output without testing for an empty path.
    render->add_option("-o,--output", options->output, "the PNG file, or the folder for --frames")
        ->option_text("OUT")
        ->required();
    render->callback([options, &status] { status = scene_render(*options); });

    CLI::App* import = add_command(
        *scene, "import", "convert a model (glTF, FBX, Collada, OBJ, ...) into a scene file",
        "Reads MODEL with Assimp (any format it reads) and writes it as the scene file\n"
        "SCENE: the node hierarchy with its names and transforms, meshes (triangles,\n"
        "lines, points; normals made where the model has none), materials, the diffuse\n"
        "texture, cameras, lights, the first animation as keyframe controllers (with\n"
        "--tracks as Rada tracks on a grid of --fps frames a second), skins and morph\n"
        "targets. The model is turned so that the player shows it as the modelling\n"
        "tool does (y up, metres, not mirrored). Texture files are copied beside\n"
        "SCENE, textures embedded in the model written there. A model without a\n"
        "camera gets one that frames it, a model without lights a key and an ambient\n"
        "light. Prints what was made and what was dropped, and why\n"
        "(docs/scene-import.md).\n",
        "A model Assimp refuses or whose data are unusable exits 65 and writes nothing;\n"
        "--tracks exits 69 when this build cannot make Rada tracks.\n");
    import->add_option("MODEL", options->input, "the model file")->required();
    import->add_option("-o,--output", options->output, "the scene file to write")->option_text("SCENE")->required();
    import->add_option("--scale", options->model.scale, "scale on top of the model's unit (default 1)")
        ->option_text("F")
        ->check(CLI::PositiveNumber & CLI::Range(1e-6f, 1e6f));
    import->add_option("--fps", options->model.fps,
                       "the time grid of the keys of --tracks and of morph tracks, frames per second (default 32: the grid of a document at 120 BPM)")
        ->option_text("N")
        ->check(CLI::Range(1, 1000));
    import->add_flag("--tracks", options->model.tracks,
                     "node animations as Rada vector and quaternion tracks, to be re-keyed in the timeline");
    import->add_flag("--json", options->as_json, "print the summary as one JSON object");
    import->callback([options, &status] { status = scene_import(*options); });
}

}  // namespace vistrada::tools
