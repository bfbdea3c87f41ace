// vistrada music FILE [--seconds N] [--bpm B] [--division D] [--module PATH]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/whole_file.h"
#include "platform/dynamic_library.h"
#include "player/music.h"
#include "player/sound_library.h"
#include "player/time_context.h"
#include "tools/audio/sound_module.h"
#include "tools/cli/command_line.h"
#include "tools/commands/commands.h"

namespace vistrada::tools {

namespace {

// Plays one MP3 file through the loadable sound module and prints the clock until the stream ends
// or the time is up. run_music checks the file, binds the module, then takes a MusicPlayer through
// a fixed order: name, open, start the clock, poll, stop, close. The exit status tells an
// unreadable file, an absent module or device, and a file that is no MP3 stream apart.
// add_music_command fills the shared options and stores the result in status.
constexpr const char* kCommand = "music";

struct MusicOptions {
    // The default module is looked up when the options are made, which is at registration, so this
    // runs even when another command is then chosen.
    std::string path, module_path = default_sound_module();
    double seconds = 0.0;  // 0: to the end
    int bpm = 120, division = 4;
};

int run_music(const MusicOptions& options) {
    // Filled by the check below and not used afterwards; only the success of the read matters.
    std::vector<uint8_t> bytes;
    std::string why;
    // The module opens the file itself; check first that it is one to open.
    if (const ReadFailure failure = read_regular_file(options.path, bytes, why); failure != ReadFailure::kNone)
        return fail(kCommand, "cannot read '" + options.path + "'", why,
                    failure == ReadFailure::kTooLarge ? kDataError : kNoInput);
    // Declared before the player, which is given a pointer to it, so that it outlives the player.
    SoundLibrary library;
    if (!bind_sound_module(library, options.module_path, why))
        return fail(kCommand, "cannot load the sound module", why, kUnavailable);
    MusicPlayer music(&library);
    music.set_music_file_name(options.path);
    if (!music.open_music()) {
        // Asked before close_music() so that the answer describes the failed open: no device gives
        // kUnavailable, while a ready device means the file was refused.
        const bool device = music.sound_ready();
        music.close_music();
        if (!device) return fail(kCommand, "cannot play", "there is no sound device", kUnavailable);
        return fail(kCommand, "cannot play '" + options.path + "'", "not an MP3 stream", kDataError);
    }
    const double rate = ticks_per_second(options.bpm, options.division);
    music.start_clock(options.bpm, options.division);
    std::printf("playing %s (ticks at %d BPM x %d)\n", options.path.c_str(), options.bpm, options.division);
    const auto start = std::chrono::steady_clock::now();
    int32_t last = -1;
    int still = 0;
    // Comparing with 0.0 is exact enough because the option's check admits nothing below 0.001.
    // The time is tested before each quarter-second sleep, so --seconds 0.1 still prints one line
    // and ends after about 250 ms.
    while (options.seconds == 0.0 ||
           std::chrono::steady_clock::now() - start < std::chrono::duration<double>(options.seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const int32_t now = music.get_time_ms();
        std::printf("%8d ms  tick %d\n", now, frame_tick(now, rate));
        std::fflush(stdout);
        // The position stands still at the end of the stream.
        still = now == last ? still + 1 : 0;
        // One unchanged reading does not end playback: readings of 5000, 5000 and 5000 give still
        // 0, 1 and 2, and the loop stops at the third.
        if (still >= 2) break;
        last = now;
    }
    // Read before stop_music(), so that the figure is the position playback reached.
    const int32_t played = music.get_time_ms();
    music.stop_music();
    music.close_music();
    std::printf("played %d ms\n", played);
    return 0;
}

}  // namespace

void add_music_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<MusicOptions>();
    CLI::App* command = add_command(
        tool, kCommand, "play an MP3 file as the player plays music",
        "Plays FILE through the sound module the way the player plays a document's\n"
        "music (the same calls, logged to the sound-call log), and prints the clock every\n"
        "quarter second in milliseconds and in ticks. Stops after N seconds, or when the\n"
        "position stands still at the end of the stream.\n",
        "The audio driver is SDL's (SDL_AUDIODRIVER; 'dummy' plays silently in real\n"
        "time).\n");
    command->add_option("FILE", options->path, "the MP3 file")->required();
    command
        ->add_option("--seconds", options->seconds, "stop after N seconds, more than 0 (default: play to the end)")
        ->option_text("N")
        ->check(CLI::Range(0.001, 1e6));
    command->add_option("--bpm", options->bpm, "tempo for the ticks, 1 to 10000 (default 120)")
        ->option_text("B")
        ->check(CLI::Range(1, 10000));
    command->add_option("--division", options->division, "beat division for the ticks, 1 to 1000 (default 4)")
        ->option_text("D")
        ->check(CLI::Range(1, 1000));
    command
        ->add_option("--module", options->module_path,
                     "the sound module (default: fmod.so next to this program, else the one this build made)")
        ->option_text("PATH");
    command->callback([options, &status] { status = run_music(*options); });
}

}  // namespace vistrada::tools
