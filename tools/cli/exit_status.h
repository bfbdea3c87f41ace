// The exit statuses of the vistrada command (sysexits.h): the player's load
// status for a document that fails to load, else the values below.
#pragma once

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

}  // namespace vistrada::tools
