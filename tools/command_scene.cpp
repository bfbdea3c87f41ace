// vistrada scene info FILE [--json] | dump FILE [-o OUT] | resave IN OUT
#include <cstdio>
#include <memory>
#include <string>

#include "scene/core/kyr_stream.h"
#include "tools/command.h"
#include "tools/scene_report.h"

namespace vistrada::tools {

namespace {

// Inspects scene files, dumps them as text or saves them again, through three subcommands.
// add_scene_command binds their arguments to one shared SceneOptions, and each callback passes it
// to a handler and stores the result as the tool's exit status. Every handler loads its own
// KyrStream with load_scene and returns the load status if that fails. After that, info prints a
// report, dump writes text and resave writes the bytes the stream saves.
constexpr const char* kCommand = "scene";

// Loads a scene file and finishes it as a player does after loading
// (buffer kinds, normals rebuilt from smoothing groups); on failure says why
// and gives the exit status.
int load_scene(KyrStream& stream, const std::string& path) {
    if (stream.LoadFile(path.c_str())) {
        // The finishing pass runs between registering and clearing, so it is the step that has the
        // registration to work with.
        stream.RegisterAll();
        stream.FinishPass();
        stream.ClearRegistration();
        return 0;
    }
    // Called for its message alone: the result is dropped, and the exit status comes from the
    // stream.
    fail(kCommand, "cannot load '" + path + "'", stream.GetLastError(), 0);
    const uint32_t status = stream.GetLastErrorStatus();
    // Callers take 0 for success, so a failed load for which the stream gives no status becomes 5,
    // the status the help text lists for broken scene data.
    return status ? static_cast<int>(status) : 5;
}

// One set serves all three subcommands. An empty output means stdout for dump, while resave makes
// OUT a required argument.
struct SceneOptions {
    std::string input, output;
    bool as_json = false;
};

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
    if (options.output.empty()) {
        // Written by length, so a null byte in the text would not cut it short.
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    return write_output(kCommand, options.output, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

int scene_resave(const SceneOptions& options) {
    KyrStream stream;
    if (const int status = load_scene(stream, options.input)) return status;
    std::vector<uint8_t> bytes;
    // The scene is saved to memory first, so one that does not save never reaches write_output and
    // leaves the output file alone.
    if (!stream.SaveBytes(bytes))
        return fail(kCommand, "cannot save '" + options.input + "'", "the scene graph does not save", kDataError);
    return write_output(kCommand, options.output, bytes);
}

}  // namespace

void add_scene_command(CLI::App& tool, int& status) {
    // The callbacks run after this function has returned, and their copies of the pointer keep the
    // options alive.
    auto options = std::make_shared<SceneOptions>();
    CLI::App* scene = add_command(
        tool, "scene", "inspect, dump or resave a scene file",
        "Works on scene files: a 21-byte \"Lumen3D Version\" header and a scene stream.\n",
        "A scene that fails to load prints why and exits with a status: 3 the file\n"
        "cannot be opened, 6 not a scene file (header or version), 5 the scene data is\n"
        "broken (truncated, unknown class, bad references).\n");
    // The minimum and the maximum are both 1: a bare "scene" is refused, and two subcommands never
    // share the options in one run.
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
    dump->add_option("-o,--output", options->output, "the file to write (default: stdout)")->option_text("OUT");
    dump->callback([options, &status] { status = scene_dump(*options); });

    CLI::App* resave = add_command(*scene, "resave", "load a scene file and save it again",
                                   "Loads IN and saves it again as OUT.\n");
    resave->add_option("IN", options->input, "the scene file to read")->required();
    resave->add_option("OUT", options->output, "the scene file to write")->required();
    resave->callback([options, &status] { status = scene_resave(*options); });
}

}  // namespace vistrada::tools
