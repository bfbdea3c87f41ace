/*
 * Checks that a comma-separated list of ticks and FROM:TO:STEP ranges expands in the order
 * written, and that malformed text gives no list but a filled error string.
 */
#include <gtest/gtest.h>

#include "tools/cli/tick_list.h"

namespace vistrada::tools {
namespace {

TEST(TickList, ParsesTicksAndRanges) {
    struct Case {
        const char* text;
        std::vector<int32_t> ticks;
    };
    // A range includes its end only when a step lands on it: 0:10:4 stops at 8, as 12 would pass
    // 10.
    const Case cases[] = {
        {"50", {50}},
        {"-10,0,7", {-10, 0, 7}},
        {"0:100:25", {0, 25, 50, 75, 100}},
        {"0:10:4", {0, 4, 8}},
        {"10:0:-5,99", {10, 5, 0, 99}},
        {"3:3:1", {3}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto ticks = parse_tick_list(c.text, error);
        ASSERT_TRUE(ticks) << c.text << ": " << error;
        EXPECT_EQ(*ticks, c.ticks) << c.text;
    }
}

TEST(TickList, RefusesWhatIsNotAList) {
    // 0:2147483647:1 is well formed but would expand to 2147483648 ticks; 99999999999 does not fit
    // int32_t.
    for (const char* text : {"", "a", "1,", ",1", "1:2", "0:10:0", "0:10:-1", "10:0:1", "1.5", "0:2147483647:1",
                             "99999999999"}) {
        std::string error;
        EXPECT_FALSE(parse_tick_list(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
}  // namespace vistrada::tools
