// vistrada play DOC|DESCRIPTION [--watch] [--start TIME] [--overlay] [--music FILE] [--fullscreen]
//               [--resolution WxH] [--plugins DIR] [--module PATH]
#include <cstdio>
#include <memory>

#include "platform/gl_window.h"
#include "player/class_registry.h"
#include "player/sound_library.h"
#include "tools/audio/sound_module.h"
#include "tools/cli/command_line.h"
#include "tools/cli/size_argument.h"
#include "tools/cli/tool_registry.h"
#include "tools/commands/commands.h"
#include "tools/play/play_session.h"
#include "tools/play/start_time.h"

namespace vistrada::tools {

namespace {

// Opens a window and plays a document or a description with its music. run_play requires a
// display, fills the class registry, binds the sound module and hands both with the settings to a
// PlaySession; open() must succeed before run() takes over, and the session's result is the exit
// status. A sound module that cannot be bound is the one setup failure that does not end the
// command. add_play_command lets the parser write straight into the shared PlaySettings.
constexpr const char* kCommand = "play";

struct PlayOptions {
    PlaySettings settings;
    std::string plugins, module_path = default_sound_module();
};

int run_play(PlayOptions options) {
    // Tested before the plugins and the document are loaded, so that a machine without a display
    // gets the hint at once.
    if (!platform::has_display())
        return fail(kCommand, "cannot play", "there is no display; 'vistrada render' draws the frames into pictures",
                    kUnavailable);
    // Declared before the session that works with it, so it is destroyed after the session.
    ClassRegistry registry;
    if (const int status = setup_command_registry(kCommand, registry, options.plugins)) return status;
    // A reference to the object sound_library() hands out, where the music command makes a local
    // one; binding changes that object itself.
    SoundLibrary& sound = sound_library();
    std::string why;
    // Only a warning here, while 'vistrada music' exits with kUnavailable for the same failure.
    if (!bind_sound_module(sound, options.module_path, why))
        std::fprintf(stderr, "vistrada play: %s; playing without music\n", why.c_str());
    PlaySession session(registry, sound, options.settings);
    if (const int status = session.open()) return status;
    return session.run();
}

}  // namespace

void add_play_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<PlayOptions>();
    // The --start function below keeps this reference. It stays valid because the command's
    // callback holds a share of the options it points into.
    PlaySettings& settings = options->settings;
    CLI::App* command = add_command(
        tool, kCommand, "play a document in a window with its music; seek, pause and reload while it plays",
        "Plays the document as the demo does: in a window at the composition's layout\n"
        "size (or full screen), clocked by the music, until the composition ends or\n"
        "Escape or the close box is pressed. A description (the JSON of 'vistrada\n"
        "unpack', or its folder) is built in memory and played. Needs a display;\n"
        "without one, use 'vistrada render'.\n",
        "Keys while playing:\n"
        "  Space               pause and resume (music and picture together)\n"
        "  Left, Right         one beat back or on\n"
        "  Page Up, Page Down  one bar (4 beats) back or on\n"
        "  Home                to the start\n"
        "  R                   reload now\n"
        "  F1                  show or hide the overlay (time, bar and beat, frames per\n"
        "                      second, the layers active now)\n"
        "  Escape              quit\n"
        "\n"
        "With --watch a change to the document, or to the description or any file it\n"
        "names, reloads it within a second at the same time in the music; a reload\n"
        "that fails says why on stderr and in the window's title and keeps the last\n"
        "good document playing. Watching, the window stays open at the end of the\n"
        "composition, holding its last frame.\n");
    command->add_option("DOC", settings.path, "the document, or a description (.json, or its folder)")->required();
    command->add_flag("--watch", settings.watch, "reload when the document or a file it names changes");
    command
        ->add_option_function<std::string>(
            "--start",
            [&settings](const std::string& text) {
                // The check below runs first and has already refused bad text, so the message of a
                // failed parse is dropped here. Without --start this is not called and
                // settings.start keeps its default.
                StartTime start;
                std::string checked_already;
                if (StartTime::parse(text, start, checked_already)) settings.start = start;
            },
            "start at a time: seconds (12.5) or BAR:BEAT counted from 1 (9:1)")
        ->option_text("TIME")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A CLI11 validator accepts a value by returning an empty string; other text is
                // shown as the error. The time parsed here is thrown away, and the option's
                // function parses it again.
                StartTime start;
                std::string error;
                return StartTime::parse(text, start, error) ? std::string() : error;
            },
            "TIME"));
    command->add_flag("--overlay", settings.overlay, "start with the overlay shown (F1 toggles it)");
    command
        ->add_option("--music", settings.music_path,
                     "the MP3 to play (default: the document's music file, as stored or next to the document)")
        ->option_text("FILE");
    command->add_flag("--fullscreen", settings.fullscreen, "full screen, at --resolution or the layout size");
    add_size_option(*command, "--resolution", settings.width, settings.height, kMaxLayoutSide, "the full-screen size");
    add_plugins_option(*command, options->plugins);
    command->add_option("--module", options->module_path, "the sound module (default: fmod.so next to vistrada)")
        ->option_text("PATH");
    command->callback([options, &status] { status = run_play(*options); });
}

}  // namespace vistrada::tools
