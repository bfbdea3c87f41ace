// The vistrada command's subcommands, on a CLI11 command line.
//
// Every command reports a failure as one line on stderr,
//   vistrada CMD: what failed: why
// and exits with a status of one table (sysexits.h): the player's load
// status for a document that fails to load, else the values below.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <CLI/CLI.hpp>

namespace vistrada {
struct Document;
}

namespace vistrada::tools {

inline constexpr int kUsageError = 64;    // the command line is wrong
inline constexpr int kDataError = 65;     // input data that cannot be used
inline constexpr int kNoInput = 66;       // an input file missing or unreadable
inline constexpr int kUnavailable = 69;   // no display, GL, sound device or module
inline constexpr int kInternalError = 70; // a fault of the tool itself
inline constexpr int kCannotCreate = 73;  // an output file that cannot be made
inline constexpr int kIoError = 74;       // an output that cannot be written

// The exit status table, as --help shows it.
extern const char* const kExitStatusHelp;

// Each command adds itself to the tool as a subcommand; running it stores
// its exit status in `status`.
void add_bench_command(CLI::App& tool, int& status);
void add_build_command(CLI::App& tool, int& status);
void add_eval_command(CLI::App& tool, int& status);
void add_import_command(CLI::App& tool, int& status);
void add_info_command(CLI::App& tool, int& status);
void add_music_command(CLI::App& tool, int& status);
void add_play_command(CLI::App& tool, int& status);
void add_render_command(CLI::App& tool, int& status);
void add_sample_command(CLI::App& tool, int& status);
void add_scene_command(CLI::App& tool, int& status);
void add_unpack_command(CLI::App& tool, int& status);

// The whole tool: every command, the help formatter and the exit status
// table. `status` receives the exit status of the command that runs.
void add_commands(CLI::App& tool, int& status);
// Runs the tool on a command line and returns its exit status.
int run_tool(int argc, const char* const* argv);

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
