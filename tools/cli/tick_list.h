// Tick lists on the command line: "0,50,100" and ranges "A:B:STEP".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistrada::tools {

inline constexpr size_t kMaxTicks = 1'000'000;

// Comma-separated integers (negative allowed) and A:B:STEP ranges, B
// included when a step lands on it. Returns nothing and sets `error` for
// anything else, a step of 0 or one pointing away from B, or more than
// kMaxTicks ticks.
std::optional<std::vector<int32_t>> parse_tick_list(const std::string& text, std::string& error);

}  // namespace vistrada::tools
