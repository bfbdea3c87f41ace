// The list of the tool's commands, in the order `vistrada --help` shows them.
#include "tools/command_list.h"

#include "tools/cli/command_line.h"
#include "tools/commands/commands.h"

namespace vistrada::tools {

// Builds the command line tool and runs it. run_tool owns the CLI app and the exit status, and
// add_commands passes both by reference to the function that adds each command. The status has to
// outlive the parse, which it does as a local of run_tool.
void add_commands(CLI::App& tool, int& status) {
    set_tool_help(tool);
    add_info_command(tool, status);
    add_import_command(tool, status);
    add_bench_command(tool, status);
    add_build_command(tool, status);
    add_eval_command(tool, status);
    add_music_command(tool, status);
    add_play_command(tool, status);
    add_render_command(tool, status);
    add_unpack_command(tool, status);
    add_sample_command(tool, status);
    add_scene_command(tool, status);
}

int run_tool(int argc, const char* const* argv) {
    CLI::App tool("Inspects, plays, renders and builds Vistrada demo documents.", "vistrada");
    int status = 0;
    add_commands(tool, status);
    return run_command_line(tool, argc, argv, status);
}

}  // namespace vistrada::tools
