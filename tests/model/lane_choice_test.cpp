// The choice between the decoding lanes and one thread, fed block times:
// it starts on one thread, keeps the faster way, tries the other about once
// a second, takes the lanes only when they beat one thread on both sides of
// the trial by the margin (so a slow block of one thread does not make them
// look fast), follows a change of speed and leaves the lanes at the first
// plainly slow block; the alternating form takes turns whatever the times.
#include "model/lane_choice.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelko {
namespace {

constexpr int kInterval = LaneChoice::kBlocksBetweenTrials;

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
    constexpr int kBlocks = 10 * kInterval;
    const struct {
        int64_t lanesNs, alone[3];
        bool lanesKept;
    } cases[] = {
        {700, {1000, 1000, 1000}, true},   // the lanes pay
        {1400, {1000, 1000, 1000}, false}, // slow hand-offs
        {990, {1000, 1000, 1000}, false},  // within the margin: one thread
        {1000, {1000, 1000, 1000}, false},
        {980, {900, 1100, 1000}, false},   // faster than one thread's slower blocks only
        {800, {900, 1100, 1000}, true},
    };
    for (const auto& c : cases) {
        LaneChoice choice;
        EXPECT_FALSE(choice.onLanes());
        const int lanes = blocksOnLanes(choice, 0, kBlocks, [&](int n, bool onLanes) {
            return onLanes ? c.lanesNs : c.alone[n % 3];
        });
        // One trial block of the other way per interval, the first after
        // an interval on one thread.
        const int trials = kBlocks / kInterval;
        if (c.lanesKept) {
            EXPECT_GE(lanes, kBlocks - kInterval - trials - 2) << c.lanesNs;
            EXPECT_LT(lanes, kBlocks - kInterval) << c.lanesNs;
        } else {
            EXPECT_LE(lanes, trials) << c.lanesNs;
            EXPECT_GT(lanes, 0) << c.lanesNs;
        }
    }
}

TEST(LaneChoice, FollowsAChangeOfSpeed) {
    LaneChoice choice;
    // Slow hand-offs first, then fast ones, then slow again.
    auto cost = [](int n, bool onLanes) -> int64_t {
        const bool fast = n >= 5 * kInterval && n < 10 * kInterval;
        return onLanes ? (fast ? 600 : 1500) : 1000;
    };
    // Faster lanes are taken up within the interval after the change, and
    // slower ones left after their first block.
    EXPECT_LE(blocksOnLanes(choice, 0, 5 * kInterval, cost), 5);
    blocksOnLanes(choice, 5 * kInterval, kInterval, cost);
    EXPECT_GE(blocksOnLanes(choice, 6 * kInterval, 4 * kInterval, cost), 4 * kInterval - 8);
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
