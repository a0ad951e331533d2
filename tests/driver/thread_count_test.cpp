// ZELKO_THREADS values: decimal counts from 1 to the largest are taken,
// anything else is refused; unset, the count follows the processors.
#include "driver/thread_count.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/processor_affinity.h"

namespace zelko {
namespace {

// Checks the two steps that settle the number of threads: parseThreadCount turns a text value into
// a count or refuses it, and threadsForRun keeps a requested count or derives one from the
// processors available. The later tests limit the processors through OnFirstProcessors and skip
// what the machine cannot grant.
TEST(ThreadCount, ParsesDecimalCountsInRangeOnly) {
    struct Case {
        const char* value;
        std::optional<int> count;
    };
    // Leading zeros are accepted, but signs, spaces and trailing characters are not. The limits
    // are tested from both sides: 1 and 64 pass, 0 and 65 do not.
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

TEST(ThreadCount, DefaultIsOneOnTwoProcessors) {
    test::OnFirstProcessors two(2);
    if (two.granted() < 2) GTEST_SKIP() << "one processor only";
    EXPECT_EQ(threadsForRun(std::nullopt), 1);
    // What is asked for always stands.
    EXPECT_EQ(threadsForRun(3), 3);
    // A request is not lowered to fit: 3 threads stand even on two processors.
    EXPECT_EQ(threadsForRun(2), 2);
}

TEST(ThreadCount, DefaultIsOnePerProcessorUpToFiveFromThreeProcessors) {
    if (test::OnFirstProcessors(3).granted() < 3) GTEST_SKIP() << "fewer than three processors";
    // Six processors test the cap, as min(6, 5) gives 5. Counts the machine cannot grant are
    // passed over, so a smaller machine still checks the others.
    for (int processors : {3, 4, 6}) {
        test::OnFirstProcessors first(processors);
        if (first.granted() < processors) continue;
        EXPECT_EQ(threadsForRun(std::nullopt), std::min(processors, 5))
            << processors << " processors";
    }
    EXPECT_EQ(threadsForRun(1), 1);
}

}  // namespace
}  // namespace zelko
