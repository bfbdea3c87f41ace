// The vistrada tool as a whole: the list of its commands.
#pragma once

#include <CLI/CLI.hpp>

namespace vistrada::tools {

// Every command, the help layout and the exit status table. `status`
// receives the exit status of the command that runs.
void add_commands(CLI::App& tool, int& status);
// Runs the tool on a command line and returns its exit status.
int run_tool(int argc, const char* const* argv);

}  // namespace vistrada::tools
