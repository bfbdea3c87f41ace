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
     "                     list (docs/scene-info-json.md describes it)\n"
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
