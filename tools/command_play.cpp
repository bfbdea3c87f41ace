// vistrada play DOC [--music FILE] [--fullscreen] [--resolution WxH] [--plugins DIR]
#include <cstdio>

#include "launcher/carried_classes.h"
#include "player/sound_library.h"
#include "platform/gl_window.h"
#include "platform/message_box.h"
#include "player/document.h"
#include "player/player.h"
#include "tools/command.h"
#include "tools/music_file.h"
#include "tools/size_argument.h"
#include "tools/sound_module.h"

namespace vistrada::tools {

int run_play(const Arguments& arguments) {
    const Command& command = find_command("play");
    std::string path, music_path, plugins, module_path = default_sound_module();
    bool fullscreen = false;
    int width = 0, height = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool has_value = i + 1 < arguments.size();
        if (argument == "--fullscreen") {
            fullscreen = true;
        } else if (argument == "--music" && has_value) {
            music_path = arguments[++i];
        } else if (argument == "--resolution" && has_value) {
            if (!parse_size(arguments[++i], width, height))
                return usage_error(command, "--resolution needs WxH, e.g. 1024x768");
        } else if (argument == "--plugins" && has_value) {
            plugins = arguments[++i];
        } else if (argument == "--module" && has_value) {
            module_path = arguments[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage_error(command, "unknown option or missing value: '" + argument + "'");
        } else if (path.empty()) {
            path = argument;
        } else {
            return usage_error(command, "only one document at a time");
        }
    }
    if (path.empty()) return usage_error(command, "which document?");
    if (!platform::has_display()) {
        std::fprintf(stderr,
                     "vistrada play: there is no display to play on; 'vistrada render' draws the frames into "
                     "pictures instead.\n");
        return 1;
    }

    SoundLibrary& sound = sound_library();
    std::string error;
    if (!bind_sound_module(sound, module_path, error))
        std::fprintf(stderr, "vistrada play: %s; playing without music.\n", error.c_str());
    Player player(&sound);
    if (!plugins.empty()) player.set_plugin_directory(plugins.c_str());
    register_carried_classes(player.registry());
    player.init(nullptr, fullscreen);
    if (width > 0) player.set_resolution(width, height);

    if (const int status = player.load_document_file(path.c_str()); status != 0) return status;
    std::vector<uint8_t> music;
    if (music_path.empty()) music_path = find_music(player.document()->music_file, path);
    if (!music_path.empty()) {
        if (read_whole_file(music_path, music)) {
            player.set_music_data(music.data(), uint32_t(music.size()));
        } else {
            std::fprintf(stderr, "vistrada play: cannot read the music '%s'; playing without it.\n",
                         music_path.c_str());
        }
    }
    set_graphical_message_boxes(true);
    return player.run() == 0 ? 0 : 1;
}

}  // namespace vistrada::tools
