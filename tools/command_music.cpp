// vistrada music FILE [--seconds N] [--module PATH] [--bpm B] [--division D]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "player/sound_library.h"
#include "platform/dynamic_library.h"
#include "player/music.h"
#include "player/time_context.h"
#include "tools/command.h"
#include "tools/sound_module.h"

namespace vistrada::tools {

namespace {

// Plays one MP3 through the sound module and prints its position about four times a second, with
// the tick it falls on. run_music reads the options, binds the module to the library, opens the
// music, starts the clock and then polls until the asked time is up or the position stands still.
// parse_number checks the numeric options.
bool parse_number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The end pointer must reach the terminator, so "12x" is refused. An empty text would pass
    // that test and needs its own; NaN fails the comparison.
    return !text.empty() && end && *end == '\0' && value >= 0.0;
}

}  // namespace

int run_music(const Arguments& arguments) {
    const Command& command = find_command("music");
    std::string path, module_path = default_sound_module();
    double seconds = 0.0, bpm = 120.0, division = 4.0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Steps onto the next argument and parses it. The reference bound above still names the
        // option, not its value.
        auto value = [&](double& number) {
            return ++i < arguments.size() && parse_number(arguments[i], number);
        };
        if (argument == "--seconds") {
            if (!value(seconds)) return usage_error(command, "--seconds needs a number of seconds");
        } else if (argument == "--bpm") {
            if (!value(bpm) || bpm < 1) return usage_error(command, "--bpm needs a tempo of at least 1");
        } else if (argument == "--division") {
            if (!value(division) || division < 1) return usage_error(command, "--division needs a number of at least 1");
        } else if (argument == "--module") {
            if (++i == arguments.size()) return usage_error(command, "--module needs a file");
            module_path = arguments[i];
        } else if (!argument.empty() && argument[0] == '-') {
            return usage_error(command, "unknown option '" + argument + "'");
        } else if (!path.empty()) {
            return usage_error(command, "only one file at a time");
        } else {
            path = argument;
        }
    }
    if (path.empty()) return usage_error(command, "which MP3 file?");

    SoundLibrary library;
    std::string error;
    if (!bind_sound_module(library, module_path, error)) {
        std::fprintf(stderr, "vistrada music: %s\n", error.c_str());
        return 3;
    }
    MusicPlayer music(&library);
    music.set_music_file_name(path);
    if (!music.open_music()) {
        // The file is blamed only when sound is ready; the exit status is 1 either way.
        if (music.sound_ready())
            std::fprintf(stderr, "vistrada music: '%s' cannot be played (missing, or not an MP3 stream)\n", path.c_str());
        music.close_music();
        return 1;
    }
    // The casts drop the fraction, so --bpm 120.9 counts as 120. The rate and the clock get the
    // same whole numbers.
    const int32_t b = static_cast<int32_t>(bpm), d = static_cast<int32_t>(division);
    const double rate = ticks_per_second(b, d);
    music.start_clock(b, d);
    std::printf("playing %s (ticks at %d BPM x %d)\n", path.c_str(), b, d);
    const auto start = std::chrono::steady_clock::now();
    int32_t last = -1;
    int still = 0;
    // Zero seconds, the default, means no time limit.
    while (seconds == 0.0 || std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const int32_t now = music.get_time_ms();
        std::printf("%8d ms  tick %d\n", now, frame_tick(now, rate));
        std::fflush(stdout);
        // The position stands still at the end of the stream.
        still = now == last ? still + 1 : 0;
        // Readings of 5000, 5000, 5000 take the count from 0 to 2 and end the loop, while a single
        // repeat is let pass. Starting at -1 keeps a first reading of 0 from counting as a repeat.
        if (still >= 2) break;
        last = now;
    }
    const int32_t played = music.get_time_ms();
    music.stop_music();
    music.close_music();
    std::printf("played %d ms\n", played);
    return 0;
}

}  // namespace vistrada::tools
