// The vistrada command's subcommands.
#pragma once

#include <string>
#include <vector>

namespace vistrada::tools {

using Arguments = std::vector<std::string>;

// Exit status for a command line that cannot be understood (sysexits'
// EX_USAGE); load failures exit with the load status (2, 3, 5 or 6).
inline constexpr int kUsageError = 64;

struct Command {
    const char* name;
    const char* synopsis;  // "info DOC [--json]"
    const char* summary;   // one line
    const char* help;      // the full --help text after the synopsis
    int (*run)(const Arguments& arguments);
};

int run_bench(const Arguments& arguments);
int run_build(const Arguments& arguments);
int run_eval(const Arguments& arguments);
int run_import(const Arguments& arguments);
int run_info(const Arguments& arguments);
int run_play(const Arguments& arguments);
int run_render(const Arguments& arguments);
int run_sample(const Arguments& arguments);
int run_unpack(const Arguments& arguments);
int run_music(const Arguments& arguments);
int run_scene(const Arguments& arguments);

// Prints "vistrada: <message>" and the command's usage to stderr; returns
// kUsageError.
int usage_error(const Command& command, const std::string& message);
const Command& find_command(const char* name);

}  // namespace vistrada::tools
