// vistrada play DOC [--music FILE] [--fullscreen] [--resolution WxH] [--plugins DIR] [--module PATH]
#include <cstdio>
#include <memory>

#include "launcher/carried_classes.h"
#include "player/sound_library.h"
#include "platform/gl_window.h"
#include "platform/message_box.h"
#include "base/whole_file.h"
#include "player/class_registry.h"
#include "player/document.h"
#include "player/player.h"
#include "tools/command.h"
#include "tools/music_file.h"
#include "tools/size_argument.h"
#include "tools/sound_module.h"
#include "tools/tool_registry.h"

namespace vistrada::tools {

namespace {

// Plays a document in a window, with music when it can be had. add_play_command binds the options
// to a shared PlayOptions; its callback hands a copy to run_play and stores the result as the
// tool's exit status. run_play prepares the sound, the plug-in directory, the classes and the
// window settings before it loads the document, then attaches the music and runs the player. A
// missing display, a bad plug-in folder or a failed load ends the command, whereas trouble with
// the sound module or the music file only prints a note.
constexpr const char* kCommand = "play";

struct PlayOptions {
    std::string path, music_path, plugins, module_path = default_sound_module();
    bool fullscreen = false;
    int width = 0, height = 0;
};

// Takes the options by value, so filling in the music path below leaves the shared set unchanged.
int run_play(PlayOptions options) {
    if (!platform::has_display())
        return fail(kCommand, "cannot play", "there is no display; 'vistrada render' draws the frames into pictures",
                    kUnavailable);
    std::error_code error;
    if (!options.plugins.empty() && !std::filesystem::is_directory(options.plugins, error))
        return fail(kCommand, "--plugins '" + options.plugins + "'", "no such folder", kNoInput);

    SoundLibrary& sound = sound_library();
    std::string why;
    if (!bind_sound_module(sound, options.module_path, why))
        std::fprintf(stderr, "vistrada play: %s; playing without music\n", why.c_str());
    Player player(&sound);
    if (!options.plugins.empty()) player.set_plugin_directory(options.plugins.c_str());
    register_carried_classes(player.registry());
    player.init(nullptr, options.fullscreen);
    // A width of 0 means that no --resolution was given.
    if (options.width > 0) player.set_resolution(options.width, options.height);

    if (const int status = load_with_hints(kCommand, options.path,
                                           [&] { return uint32_t(player.load_document_file(options.path.c_str())); }))
        return status;
    // Plug-in problems are only reported: the document has loaded by now, so playback goes on.
    for (const std::string& problem : player.registry().plugin_problems())
        std::fprintf(stderr, "vistrada play: a plug-in module did not load: %s\n", problem.c_str());
    // Declared outside the block that fills it, so the bytes last through run(); the player is
    // handed a pointer and a size.
    std::vector<uint8_t> music;
    // --music wins. The document is asked only without it, which is possible only after the load.
    if (options.music_path.empty()) options.music_path = find_music(player.document()->music_file, options.path);
    if (!options.music_path.empty()) {
        if (read_regular_file(options.music_path, music, why) == ReadFailure::kNone) {
            player.set_music_data(music.data(), uint32_t(music.size()));
        } else {
            std::fprintf(stderr, "vistrada play: cannot read the music '%s': %s; playing without it\n",
                         options.music_path.c_str(), why.c_str());
        }
    }
    set_graphical_message_boxes(true);
    // Whatever non-zero value the player returns, the exit status is kInternalError.
    return player.run() == 0 ? 0 : kInternalError;
}

}  // namespace

void add_play_command(CLI::App& tool, int& status) {
    // The options are bound by reference and the callback runs after this function has returned,
    // so the callback's copy of the pointer keeps them alive.
    auto options = std::make_shared<PlayOptions>();
    CLI::App* command = add_command(tool, kCommand, "play a document in a window with its music",
                                    "Plays the document as the demo does: in a window at the composition's layout\n"
                                    "size (or full screen), clocked by the music, until the composition ends or\n"
                                    "Escape or the close box is pressed. Needs a display; without one, use\n"
                                    "'vistrada render'.\n");
    command->add_option("DOC", options->path, "the document")->required();
    command
        ->add_option("--music", options->music_path,
                     "the MP3 to play (default: the document's music file, as stored or next to the document)")
        ->option_text("FILE");
    command->add_flag("--fullscreen", options->fullscreen, "full screen, at --resolution or the layout size");
    add_size_option(*command, "--resolution", options->width, options->height, kMaxLayoutSide,
                    "the full-screen size");
    add_plugins_option(*command, options->plugins);
    command->add_option("--module", options->module_path, "the sound module (default: fmod.so next to vistrada)")
        ->option_text("PATH");
    command->callback([options, &status] { status = run_play(*options); });
}

}  // namespace vistrada::tools
