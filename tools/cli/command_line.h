// What every command of the vistrada tool shares on a CLI11 command line.
//
// Every command reports a failure as one line on stderr,
//   vistrada CMD: what failed: why
// and exits with a status of one table (tools/cli/exit_status.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/exit_status.h"

namespace vistrada {
struct Document;
}

namespace vistrada::tools {

// The help layout and usage errors of the whole tool: `tool` gets the
// formatter and the footer its commands share.
void set_tool_help(CLI::App& tool);
// Parses a command line for `tool` and returns the exit status: the status
// the chosen command stored in `status`, help printed (0), or a usage error.
int run_command_line(CLI::App& tool, int argc, const char* const* argv, const int& status);

// A subcommand with the tool's help layout: `description` is the text
// after the usage line, `notes` what follows the options.
CLI::App* add_command(CLI::App& tool, const char* name, const char* summary, const char* description,
                      const char* notes = "");

// Options every document command shares.
CLI::Option* add_plugins_option(CLI::App& command, std::string& directory);
// "WxH", each side from 1 to `max_side`.
CLI::Option* add_size_option(CLI::App& command, const char* name, int& width, int& height, int max_side,
                             const std::string& description);

// 0 when a frame of the layout's (or --size's) size can be drawn, else says
// why and returns kDataError.
int check_frame_size(const std::string& command, int width, int height, int min_side = 1);

// "vistrada CMD: what: why" on stderr; returns `status`.
int fail(const std::string& command, const std::string& what, const std::string& why, int status);
// A command line whose parts are right but do not fit together.
int usage_error(const std::string& command, const std::string& message);

// Writes a whole output file (see platform/whole_file.h); on failure says
// so and returns kCannotCreate or kIoError.
int write_output(const std::string& command, const std::string& path, std::span<const uint8_t> bytes);
// Saves a document to a file the same way.
int save_document_output(const std::string& command, const std::string& path, Document& document);
// The standard output written out; kIoError (said) when any of it failed.
int finish_standard_output(const std::string& command);

}  // namespace vistrada::tools
