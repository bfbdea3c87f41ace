// vistrada: inspect, play, render and build Vistrada documents.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/command.h"

namespace vistrada::tools {

namespace {

const Command kCommands[] = {
    {"info", "info DOC [--json] [--plugins DIR]", "print a document's tree",
     "Prints the document's music file, device driver, file list and composition\n"
     "(layers, effects and their time segments). With --json, prints the same tree\n"
     "as one JSON object (docs/info-json.md describes it).\n"
     "\n"
     "  --json          print JSON instead of text\n"
     "  --plugins DIR   also load the plug-in modules (*.so) of DIR\n"
     "\n"
     "A document that fails to load prints the load report and exits with the load\n"
     "status: 2 the data ended early, 3 not openable or no device driver, 5 a read\n"
     "error or a class nobody provides, 6 not a Vistrada document.\n",
     run_info},
    {"import", "import DOC IMAGE... [-o OUT] [--new [WxH]] [--layers] [--plugins DIR]",
     "add image files to a document",
     "Imports each IMAGE into the document's file list, as the editor would, and\n"
     "writes the document back (or to OUT). The importer is chosen by the file's\n"
     "extension (\"VLM PNG Image\": png; \"VLM JPG Image\": jpg, jp2, jpc, j2k, j2c,\n"
     "jpx), else by its first bytes (PNG, JPEG, JP2 or JPEG 2000 code stream). The\n"
     "file's bytes are kept inside the document. Prints each new file's index and\n"
     "info text. Nothing is written when any image fails to import.\n"
     "\n"
     "  -o OUT          write the document to OUT instead of DOC\n"
     "  --new [WxH]     start a new document (composition \"Main Scene\", default\n"
     "                  640x480, the OpenGL device driver) instead of reading DOC;\n"
     "                  refuses to replace an existing DOC unless -o is given\n"
     "  --layers        also add one layer per image, after the existing ones,\n"
     "                  holding the image's default effect (\"VLM Simple Image\")\n"
     "                  centred on the layout for the whole composition\n"
     "  --plugins DIR   also load the plug-in modules (*.so) of DIR\n"
     "\n"
     "Exits 1 when an image cannot be imported (with the reason) or the document\n"
     "cannot be written, with the load status when DOC fails to load, 64 on a\n"
     "command line it cannot understand.\n",
     run_import},
    {"bench", "bench DOC [--frames N] [--size WxH] [--plugins DIR]", "measure frames per second off-screen",
     "Draws N frames (default 100) at evenly spaced ticks over the composition's\n"
     "length off-screen, and prints frames per second, milliseconds per frame (the\n"
     "GL finished with each frame) and the CPU time per frame split into parameter\n"
     "evaluation and drawing; then the same for an empty composition of the same\n"
     "size: the floor the device alone costs.\n"
     "\n"
     "  --frames N      how many frames (default 100)\n"
     "  --size WxH      window size (default: the composition's layout size)\n"
     "  --plugins DIR   also load the plug-in modules (*.so) of DIR\n",
     run_bench},
    {"build", "build DESCRIPTION -o DOC [--plugins DIR]", "build a document from a text description",
     "Builds a document from a JSON description (docs/description.md; the schema of\n"
     "'vistrada info --json'), DESCRIPTION being the file or a folder with document.json.\n"
     "Importables name the file to import (\"import\": \"files/logo.png\") relative\n"
     "to the description; every field left out takes its class's default. Errors\n"
     "name the place in the description as a JSON pointer.\n"
     "\n"
     "  -o DOC          the document to write\n"
     "  --plugins DIR   also load the plug-in modules (*.so) of DIR\n",
     run_build},
    {"eval", "eval DOC --ticks LIST [--effect L:E] [--plugins DIR]", "evaluate parameters at ticks",
     "Evaluates every parameter of every effect (or only effect E of layer L) at each\n"
     "tick and prints JSON Lines, one line per tick, layer, effect, gizmo and\n"
     "parameter, in document order:\n"
     "\n"
     "  {\"tick\": 50, \"layer\": 0, \"effect\": 0, \"gizmo\": \"Transform\",\n"
     "   \"parameter\": \"Position\", \"type\": 3, \"value\": [5, 0]}\n"
     "\n"
     "The tick is the effect's own time (0 at the start of its time segment), the\n"
     "time its parameters are evaluated at. Values: integers as integers, floats as\n"
     "numbers that read back to the same single-precision value, vectors and colours\n"
     "as arrays, texts as strings, files as {\"file\": INDEX or null, \"time\": LOCAL}\n"
     "with INDEX the file's position in the file list.\n"
     "\n"
     "  --ticks LIST    comma-separated ticks (negative allowed) and A:B:STEP ranges\n"
     "                  (B included when a step lands on it), e.g. -10,0:100:25\n"
     "  --effect L:E    only effect E of layer L (indices from 0)\n"
     "  --plugins DIR   also load the plug-in modules (*.so) of DIR\n",
     run_eval},
    {"music", "music FILE [--seconds N] [--bpm B] [--division D] [--module PATH]",
     "play an MP3 file as the player plays music",
     "Plays FILE through the sound module the way the player plays a document's\n"
     "music (the same calls, logged to the sound-call log), and prints the clock every\n"
     "quarter second in milliseconds and in ticks. Stops after N seconds, or when the\n"
     "position stands still at the end of the stream.\n"
     "\n"
     "  --seconds N     stop after N seconds (default: play to the end)\n"
     "  --bpm B         tempo for the ticks (default 120)\n"
     "  --division D    beat division for the ticks (default 4)\n"
     "  --module PATH   the sound module (default: fmod.so next to this program,\n"
     "                  else the one this build made)\n"
     "\n"
     "The audio driver is SDL's (SDL_AUDIODRIVER; 'dummy' plays silently in real\n"
     "time). Exits 0 after playing, 1 when there is no sound device or the file\n"
     "cannot be played, 3 when the sound module cannot be loaded.\n",
     run_music},
    {"play", "play DOC [--music FILE] [--fullscreen] [--resolution WxH] [--plugins DIR]",
     "play a document in a window with its music",
     "Plays the document as the demo does: in a window at the composition's layout\n"
     "size (or full screen), clocked by the music, until the composition ends or\n"
     "Escape or the close box is pressed. Needs a display; without one, use\n"
     "'vistrada render'.\n"
     "\n"
     "  --music FILE        the MP3 to play (default: the document's music file, as\n"
     "                      stored or next to the document)\n"
     "  --fullscreen        full screen, at --resolution or the layout size\n"
     "  --resolution WxH    the full-screen size\n"
     "  --plugins DIR       also load the plug-in modules (*.so) of DIR\n"
     "  --module PATH       the sound module (default: fmod.so next to vistrada)\n",
     run_play},
    {"render",
     "render DOC (--tick T | --time SECONDS | --frames FROM:TO:STEP) [--size WxH] -o OUT\n"
     "       vistrada render DOC --video OUT.mp4 [--fps N] [--size WxH] [--music FILE] [--codec NAME] [--crf N]",
     "draw frames into PNG files, or capture a video",
     "Draws frames exactly as the player would at those times, off-screen (no\n"
     "display needed), and writes PNG files: one file OUT for --tick or --time,\n"
     "numbered files OUT/frame_000000.png, ... for --frames.\n"
     "\n"
     "  --tick T               the frame at tick T of the composition\n"
     "  --time SECONDS         the frame the player draws when the music is at SECONDS\n"
     "  --frames FROM:TO:STEP  frames at ticks FROM, FROM+STEP, ... up to TO\n"
     "  --size WxH             window size (default: the composition's layout size;\n"
     "                         another aspect shows the layout letterboxed, as a\n"
     "                         window of that size would)\n"
     "  -o OUT                 the PNG file, or the folder for --frames\n"
     "  --plugins DIR          also load the plug-in modules (*.so) of DIR\n"
     "\n"
     "With --video, captures the whole composition into a video file: frame N is\n"
     "drawn at exactly N / fps seconds (the tick the player computes when its music\n"
     "clock reads N x 1000 / fps milliseconds), however long a frame takes to draw,\n"
     "until the frame time reaches the composition's length. The frames are encoded\n"
     "as H.264 and the music, decoded from its MP3, as AAC, into the container the\n"
     "name asks for (.mp4, .mkv, .mov). A progress bar on stderr shows the frames\n"
     "done, frames per second and the time left.\n"
     "\n"
     "  --video OUT.mp4        the video file to write\n"
     "  --fps N                frames per second (default 30)\n"
     "  --size WxH             the video's size, even numbers (default: the layout\n"
     "                         size, made even by one more row or column)\n"
     "  --music FILE           the MP3 to put under the pictures (default: the\n"
     "                         document's music file, as stored or next to the\n"
     "                         document; without one the video has no sound)\n"
     "  --codec NAME           an FFmpeg video encoder (default libx264; without it,\n"
     "                         another H.264 encoder, else mpeg4, and says so)\n"
     "  --crf N                libx264's quality, 0 (lossless) to 51 (default 18)\n"
     "\n"
     "The carried demo: 'halcyra /em' writes its document and music (demo.dmo,\n"
     "music.mp3) next to the program, 'halcyra /ed' its modules; then\n"
     "  vistrada render DIR/demo.dmo --plugins DIR --video halcyra.mp4\n"
     "with DIR the program's folder captures it (the music is found next to the\n"
     "document). A failed capture exits 1 and leaves no video file behind.\n",
     run_render},
    {"unpack", "unpack DOC DIR [--plugins DIR]", "write a document as a text description and its files",
     "Writes DIR/document.json, a description 'vistrada build' turns back into the\n"
     "same document byte for byte, and the files the document carries into\n"
     "DIR/files. An effect or importable that the description cannot rebuild\n"
     "exactly is kept as its own chunks in a file (and said so).\n"
     "\n"
     "  --plugins DIR   also load the plug-in modules (*.so) of DIR\n",
     run_unpack},
    {"sample", "sample OUT", "write a small sample document",
     "Writes a small document made with the chunk writer: a few folders, a\n"
     "composition with layers and markers, a music file name and the OpenGL\n"
     "device driver.\n",
     run_sample},
    {"scene", "scene info FILE [--json] | dump FILE [-o OUT] | resave IN OUT",
     "inspect, dump or resave a scene file",
     "Works on scene files: a 21-byte \"Lumen3D Version\" header and a scene stream.\n"
     "\n"
     "  info FILE          print the version, the top-level objects, the number of\n"
     "                     objects of each class and the memory and disk totals\n"
     "  info FILE --json   the same as one JSON object that also lists every object\n"
     "                     in save order with its references as indices into that\n"
     "                     list, and the fields of render states, textures, images,\n"
     "                     cameras and lights (docs/scene-info-json.md describes it)\n"
     "  dump FILE [-o OUT] write the scene's text tree, every object expanded once,\n"
     "                     to OUT or stdout\n"
     "  resave IN OUT      load IN and save it again as OUT\n"
     "\n"
     "A scene that fails to load prints why and exits with a status: 3 the file\n"
     "cannot be opened, 6 not a scene file (header or version), 5 the scene data is\n"
     "broken (truncated, unknown class, bad references). A file that cannot be\n"
     "written exits 1.\n",
     run_scene},
};

void print_overview(std::FILE* out) {
    std::fputs("usage: vistrada COMMAND [ARGS...]\n\n"
               "Inspects, plays, renders and builds Vistrada demo documents.\n\n"
               "Commands:\n",
               out);
    for (const Command& command : kCommands) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    std::fputs("\nRun 'vistrada COMMAND --help' for a command's options.\n", out);
}

void print_command_help(const Command& command) {
    std::printf("usage: vistrada %s\n\n%s", command.synopsis, command.help);
}

}  // namespace

const Command& find_command(const char* name) {
    for (const Command& command : kCommands)
        if (std::strcmp(command.name, name) == 0) return command;
    return kCommands[0];
}

int usage_error(const Command& command, const std::string& message) {
    std::fprintf(stderr, "vistrada %s: %s\nusage: vistrada %s\n", command.name, message.c_str(), command.synopsis);
    return kUsageError;
}

}  // namespace vistrada::tools

int main(int argc, char** argv) {
    using namespace vistrada::tools;
    if (argc < 2) {
        print_overview(stderr);
        return kUsageError;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_overview(stdout);
        return 0;
    }
    for (const Command& command : kCommands) {
        if (name != command.name) continue;
        Arguments arguments(argv + 2, argv + argc);
        for (const std::string& argument : arguments) {
            if (argument == "--help" || argument == "-h") {
                print_command_help(command);
                return 0;
            }
        }
        return command.run(arguments);
    }
    std::fprintf(stderr, "vistrada: unknown command '%s'\n\n", name.c_str());
    print_overview(stderr);
    return kUsageError;
}
