/*
 * Reads a size such as "800x600" or "800X600" into two integers.
 */
#include "tools/size_argument.h"

#include <charconv>

namespace vistrada::tools {

bool parse_size(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto w = std::from_chars(begin, begin + x, width);
    const auto h = std::from_chars(begin + x + 1, end, height);
    // from_chars stops at a non-digit without an error, so the end pointers are compared too:
    // "800x600px" fails at the p.
    return w.ec == std::errc() && w.ptr == begin + x && h.ec == std::errc() && h.ptr == end && width >= 1 &&
           height >= 1 && width <= 16384 && height <= 16384;
}

}  // namespace vistrada::tools
