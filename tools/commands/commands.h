// The commands of the vistrada tool, one file each in this folder. Each adds
// itself to the tool as a subcommand; running it stores its exit status in
// `status`.
#pragma once

#include <CLI/CLI.hpp>

namespace vistrada::tools {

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

}  // namespace vistrada::tools
