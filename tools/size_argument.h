// "WxH" on the command line.
#pragma once

#include <string>

namespace vistrada::tools {

// Both between 1 and 16384; false for anything else.
bool parse_size(const std::string& text, int& width, int& height);

}  // namespace vistrada::tools
