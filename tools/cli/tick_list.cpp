/*
 * Expands a tick list into one flat vector, in the order written and with duplicates kept. The
 * text is split at commas and each item again at colons: one field is a tick, three are a range,
 * other counts are refused. The first bad item ends the parse, and no partial list is returned.
 */
#include "tools/cli/tick_list.h"

#include <charconv>
#include <sstream>

namespace vistrada::tools {

namespace {

bool parse_int(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // A number too large for int32_t still reaches the end, so the error code must be tested too.
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) parts.push_back(part);
    // getline yields nothing after a final separator; without this, "0," would pass as "0".
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

}  // namespace

std::optional<std::vector<int32_t>> parse_tick_list(const std::string& text, std::string& error) {
    std::vector<int32_t> ticks;
    if (text.empty()) {
        error = "the tick list is empty";
        return std::nullopt;
    }
    for (const std::string& item : split(text, ',')) {
        const auto fields = split(item, ':');
        if (fields.size() == 1) {
            int32_t tick;
            if (!parse_int(item, tick)) {
                error = "'" + item + "' is not a tick";
                return std::nullopt;
            }
            ticks.push_back(tick);
        } else if (fields.size() == 3) {
            int32_t from, to, step;
            if (!parse_int(fields[0], from) || !parse_int(fields[1], to) || !parse_int(fields[2], step)) {
                error = "'" + item + "' is not a range A:B:STEP";
                return std::nullopt;
            }
            if (step == 0 || (to > from && step < 0) || (to < from && step > 0)) {
                error = "the step of '" + item + "' does not lead from A to B";
                return std::nullopt;
            }
            // In 64 bits, since B - A can exceed int32_t. 0:100:30 gives 100 / 30 + 1 = 4 ticks:
            // 0, 30, 60, 90.
            const int64_t count = (int64_t{to} - from) / step + 1;
            // Tested before the loop, so a huge range fills no memory. The subtraction cannot
            // wrap, because the check after each item keeps the size within kMaxTicks.
            if (count > int64_t(kMaxTicks - ticks.size())) {
                error = "more than " + std::to_string(kMaxTicks) + " ticks";
                return std::nullopt;
            }
            for (int64_t i = 0; i < count; ++i) ticks.push_back(int32_t(from + i * step));
        } else {
            error = "'" + item + "' is neither a tick nor a range A:B:STEP";
            return std::nullopt;
        }
        if (ticks.size() > kMaxTicks) {
            error = "more than " + std::to_string(kMaxTicks) + " ticks";
            return std::nullopt;
        }
    }
    return ticks;
}

}  // namespace vistrada::tools
