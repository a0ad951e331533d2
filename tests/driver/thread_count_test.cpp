// ZELKO_THREADS values: decimal counts from 1 to the largest are taken,
// anything else is refused.
#include "driver/thread_count.h"

#include <gtest/gtest.h>

namespace zelko {
namespace {

TEST(ThreadCount, ParsesDecimalCountsInRangeOnly) {
    struct Case {
        const char* value;
        std::optional<int> count;
    };
    const Case cases[] = {
        {"1", 1},
        {"2", 2},
        {"04", 4},
        {"64", kMostThreads},
        {"0", std::nullopt},
        {"65", std::nullopt},
        {"", std::nullopt},
        {"-2", std::nullopt},
        {"2x", std::nullopt},
        {" 2", std::nullopt},
        {"100", std::nullopt},
        {"four", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseThreadCount(c.value), c.count) << '"' << c.value << '"';
}

}  // namespace
}  // namespace zelko
