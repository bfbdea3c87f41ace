/*
 * Splits "WxH" into two ints and writes them only on success, so a caller's default size survives
 * a bad argument.
 */
#include "tools/cli/size_argument.h"

#include <charconv>

namespace vistrada::tools {

bool parse_size(const std::string& text, int max_side, int& width, int& height, std::string& error) {
    const size_t x = text.find_first_of("xX");
    const char* begin = text.data();
    const char* end = begin + text.size();
    int w = 0, h = 0;
    // An empty side would still end where expected, so the last two tests reject "x480" and
    // "640x". A number too big for int leaves 0, which the range check refuses.
    const bool numbers = x != std::string::npos && std::from_chars(begin, begin + x, w).ptr == begin + x &&
                         std::from_chars(begin + x + 1, end, h).ptr == end && x > 0 && x + 1 < text.size();
    if (!numbers) {
        error = "'" + text + "' is not WxH (e.g. 640x480)";
        return false;
    }
    if (w < 1 || h < 1 || w > max_side || h > max_side) {
        error = text + " is outside 1x1 to " + std::to_string(max_side) + "x" + std::to_string(max_side);
        return false;
    }
    width = w;
    height = h;
    return true;
}

}  // namespace vistrada::tools
