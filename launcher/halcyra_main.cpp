// halcyra: the demo executable. It carries its document, music, sound module
// and effect modules inside itself.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/desktop_host.h"
#include "launcher/launcher.h"

namespace {

// Nothing ties this text to the code, so a change to the switch table in launch_mode has to be
// repeated here.
constexpr const char* kUsage =
    "usage: halcyra [/ed | /em | /ea | /sd | /sm | /sa]\n"
    "\n"
    "Plays the demo it carries: a setup dialog chooses the resolution and\n"
    "whether to play in a window, then the demo plays with its music. Escape\n"
    "ends it.\n"
    "\n"
    "  /ed   write the carried modules (fmod.so and the effect modules) next\n"
    "        to the program and exit\n"
    "  /em   write the carried document and music (demo.dmo, music.mp3) next\n"
    "        to the program and exit\n"
    "  /ea   both\n"
    "  /sd   play with the modules next to the program (or in the working\n"
    "        directory) instead of the carried ones\n"
    "  /sm   play demo.dmo and music.mp3 of the working directory instead of\n"
    "        the carried ones\n"
    "  /sa   both\n"
    "\n"
    "Without a display it cannot play; 'vistrada render demo.dmo --video\n"
    "halcyra.mp4' (after /ea) captures the demo into a video instead.\n";

// Help counts only as the sole argument. It has to be caught before launch, because launch_mode
// treats an unknown single argument as a normal start and would play the demo.
bool asks_for_help(int argc, char** argv) {
    if (argc != 2) return false;
    return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
           std::strcmp(argv[1], "/?") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_help(argc, argv)) {
        // Printed before a DesktopHost exists, so help needs no display.
        std::fputs(kUsage, stdout);
        return 0;
    }
    vistrada::DesktopHost host;
    // Skips the program name, since launch_mode counts the arguments it gets. The result of launch
    // becomes the process exit code.
    return vistrada::launch(std::vector<std::string>(argv + 1, argv + argc), host);
}
