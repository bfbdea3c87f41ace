// printf-style formatting into a std::string, for the framework's fixed
// message texts ("(0x%08x, 0x%08x)", "API version: %d.%d\n", ...).
#pragma once

#include <string>

namespace vistrada {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string string_printf(const char* format, ...);

}  // namespace vistrada
