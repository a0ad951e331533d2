// The choice between the decoding lanes and one thread, fed block times:
// it keeps the faster way, tries the other about once a second, keeps the
// lanes only when they win by the margin, and follows a change of speed,
// leaving the lanes at the first slow block; the alternating form takes
// turns whatever the times.
#include "model/lane_choice.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelko {
namespace {

// Blocks on the lanes out of count, each taking the time cost gives for
// its block number and way.
int blocksOnLanes(LaneChoice& choice, int first, int count,
                  const std::function<int64_t(int, bool)>& cost) {
    int onLanes = 0;
    for (int n = first; n < first + count; ++n) {
        const bool lanes = choice.onLanes();
        onLanes += lanes;
        choice.next(cost(n, lanes));
    }
    return onLanes;
}

TEST(LaneChoice, KeepsTheFasterWayAndTriesTheOtherNowAndThen) {
    constexpr int kBlocks = 10 * LaneChoice::kBlocksBetweenTrials;
    const struct {
        int64_t lanesNs, aloneNs;
        bool lanesKept;
    } cases[] = {
        {700, 1000, true},   // the lanes pay
        {1400, 1000, false}, // slow hand-offs
        {990, 1000, false},  // within the margin: one thread
        {1000, 1000, false},
    };
    for (const auto& c : cases) {
        LaneChoice choice;
        EXPECT_TRUE(choice.onLanes());
        const int lanes = blocksOnLanes(choice, 0, kBlocks, [&](int, bool onLanes) {
            return onLanes ? c.lanesNs : c.aloneNs;
        });
        // One trial block of the other way per interval, and the first
        // blocks on the lanes.
        const int trials = kBlocks / LaneChoice::kBlocksBetweenTrials;
        if (c.lanesKept) {
            EXPECT_GE(lanes, kBlocks - trials) << c.lanesNs;
            EXPECT_LT(lanes, kBlocks) << c.lanesNs;
        } else {
            EXPECT_LE(lanes, trials + 2) << c.lanesNs;
            EXPECT_GT(lanes, 2) << c.lanesNs;
        }
    }
}

TEST(LaneChoice, FollowsAChangeOfSpeedWithinATrialInterval) {
    constexpr int kInterval = LaneChoice::kBlocksBetweenTrials;
    LaneChoice choice;
    // Slow hand-offs first, then fast ones, then slow again.
    auto cost = [](int n, bool onLanes) -> int64_t {
        const bool fast = n >= 5 * kInterval && n < 10 * kInterval;
        return onLanes ? (fast ? 600 : 1500) : 1000;
    };
    // Faster lanes are taken up within the interval after the change, and
    // slower ones left after their first block.
    EXPECT_LE(blocksOnLanes(choice, 0, 5 * kInterval, cost), 6);
    blocksOnLanes(choice, 5 * kInterval, kInterval, cost);
    EXPECT_GE(blocksOnLanes(choice, 6 * kInterval, 4 * kInterval, cost), 4 * kInterval - 4);
    EXPECT_EQ(blocksOnLanes(choice, 10 * kInterval, 2, cost), 1);
    EXPECT_LE(blocksOnLanes(choice, 10 * kInterval + 2, 4 * kInterval, cost), 4);
}

TEST(LaneChoice, AlternatingTakesTurnsWhateverTheTimes) {
    LaneChoice choice = LaneChoice::alternating(7);
    EXPECT_EQ(choice.blockBits(), 7u);
    bool expected = true;
    for (int n = 0; n < 20; ++n) {
        EXPECT_EQ(choice.onLanes(), expected) << n;
        choice.next(choice.onLanes() ? 1 : 1000000);
        expected = !expected;
    }
}

}  // namespace
}  // namespace zelko
