// Runs a command-line program as a user would, for the tool tests.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vistrada::testing {

struct ToolResult {
    int status = -1;
    std::string out;
};

// Runs `program arguments` with stderr folded into stdout.
inline ToolResult run_tool(const std::string& program, const std::string& arguments) {
    ToolResult result;
    const std::string command = program + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), got);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

#ifdef VISTRADA_TOOL
// The vistrada tool of this build (VISTRADA_TOOL is its path, set by the test
// target).
inline ToolResult run_tool(const std::string& arguments) { return run_tool(VISTRADA_TOOL, arguments); }
#endif

}  // namespace vistrada::testing
