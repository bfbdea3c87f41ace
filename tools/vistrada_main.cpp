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
    {"render", "render DOC (--tick T | --time SECONDS | --frames FROM:TO:STEP) [--size WxH] -o OUT",
     "draw frames into PNG files",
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
     "  --plugins DIR          also load the plug-in modules (*.so) of DIR\n",
     run_render},
    {"sample", "sample OUT", "write a small sample document",
     "Writes a small document made with the chunk writer: a few folders, a\n"
     "composition with layers and markers, a music file name and the OpenGL\n"
     "device driver.\n",
     run_sample},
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
