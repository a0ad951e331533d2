// Hand-off counters between two threads: what is written before a publish,
// a quick publish or an advance is seen after the wait, also when the waiter
// has gone to sleep, a sleeper nobody wakes looks again within its bound,
// and counts compare across the wrap; the round trip between two pinned
// threads, and from a pinned caller to each of a list of processors or to
// the first that is quick enough.
#include "platform/handoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/processor_cores.h"

namespace zelko {
namespace {

// Passes `rounds` values through a plain array and two counters, the
// producer pausing for `pause` every `pauseEvery` rounds so that the
// consumer spins out and sleeps, and publishing quickly where told;
// returns what the consumer read.
std::vector<uint32_t> passValues(int rounds, int pauseEvery, std::chrono::microseconds pause,
                                 bool quick) {
    std::vector<uint32_t> slots(rounds), seen;
    HandoffCounter filled, taken;
    std::thread consumer([&] {
        for (int i = 0; i < rounds; ++i) {
            filled.waitFor(uint32_t(i + 1));
            seen.push_back(slots[i]);
            taken.publish(uint32_t(i + 1));
        }
    });
    for (int i = 0; i < rounds; ++i) {
        if (pauseEvery > 0 && i % pauseEvery == 0) std::this_thread::sleep_for(pause);
        slots[i] = uint32_t(i) * 2654435761u;
        if (quick) {
            filled.publishQuick(uint32_t(i + 1));
        } else {
            filled.publish(uint32_t(i + 1));
        }
        // Only one value in flight: the next write waits for this read.
        taken.waitFor(uint32_t(i + 1));
    }
    consumer.join();
    return seen;
}

TEST(HandoffCounter, ValuesWrittenBeforePublishAreSeenAfterWait) {
    struct Case {
        int rounds, pauseEvery;
        std::chrono::microseconds pause;
        bool quick;
    };
    // Spinning only, and with pauses of several times the spin so that every
    // pause ends in a sleep that the publish must end; both with the full
    // publish and the quick one.
    for (Case c : {Case{20000, 0, {}, false}, Case{40, 4, std::chrono::microseconds(3000), false},
                   Case{20000, 0, {}, true}, Case{40, 4, std::chrono::microseconds(3000), true}}) {
        std::vector<uint32_t> seen = passValues(c.rounds, c.pauseEvery, c.pause, c.quick);
        ASSERT_EQ(seen.size(), size_t(c.rounds));
        for (int i = 0; i < c.rounds; ++i) ASSERT_EQ(seen[i], uint32_t(i) * 2654435761u) << i;
    }
}

// Passes `rounds` values through a plain array and one counter that the
// producer advances for every value and publishes for every `publishEvery`-th
// and the last, pausing for `pause` every `pauseEvery` rounds right after an
// advance; returns what the consumer read.
std::vector<uint32_t> advanceValues(int rounds, int publishEvery, int pauseEvery,
                                    std::chrono::microseconds pause) {
    std::vector<uint32_t> slots(rounds), seen;
    HandoffCounter filled;
    std::thread consumer([&] {
        for (int i = 0; i < rounds; ++i) {
            filled.waitFor(uint32_t(i + 1));
            seen.push_back(slots[i]);
        }
    });
    for (int i = 0; i < rounds; ++i) {
        slots[i] = uint32_t(i) * 2654435761u;
        if ((i + 1) % publishEvery == 0 || i + 1 == rounds) {
            filled.publish(uint32_t(i + 1));
        } else {
            filled.advance(uint32_t(i + 1));
        }
        if (pauseEvery > 0 && i % pauseEvery == 0) std::this_thread::sleep_for(pause);
    }
    consumer.join();
    return seen;
}

TEST(HandoffCounter, AdvancedValuesReachSpinnersAndSleepersWakeAtThePublish) {
    struct Case {
        int rounds, publishEvery, pauseEvery;
        std::chrono::microseconds pause;
    };
    // Spinning only; then pauses after unpublished advances, long enough that
    // the consumer sleeps waiting for a count only advanced past, which only
    // the next publish ends.
    for (Case c : {Case{20000, 8, 0, {}}, Case{64, 8, 3, std::chrono::microseconds(3000)}}) {
        std::vector<uint32_t> seen = advanceValues(c.rounds, c.publishEvery, c.pauseEvery, c.pause);
        ASSERT_EQ(seen.size(), size_t(c.rounds));
        for (int i = 0; i < c.rounds; ++i) ASSERT_EQ(seen[i], uint32_t(i) * 2654435761u) << i;
    }
}

// A count only advanced to, with the waiter already asleep: nothing wakes
// it, so only the bound on every sleep ends the wait (without it the test
// would hang).
TEST(HandoffCounter, ASleeperNobodyWakesLooksAgainWithinItsBound) {
    HandoffCounter filled;
    uint32_t seen = 0;
    std::thread waiter([&] { seen = filled.waitFor(1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    filled.advance(1);
    waiter.join();
    EXPECT_EQ(seen, 1u);
}

TEST(HandoffCounter, CountsCompareAcrossTheWrap) {
    HandoffCounter c;
    c.publish(0xfffffff0u);
    EXPECT_EQ(c.waitFor(0xffffffe0u), 0xfffffff0u);
    c.publish(0x10u);
    // 0x10 is 0x20 past 0xfffffff0, so waiting for a count before the wrap returns.
    EXPECT_EQ(c.waitFor(0xfffffff8u), 0x10u);
    EXPECT_EQ(c.current(), 0x10u);
}

TEST(ProcessorCores, RoundTripBetweenTwoAllowedProcessors) {
    std::vector<int> cpus = allowedProcessors();
    ASSERT_FALSE(cpus.empty());
    if (cpus.size() < 2 || cpus[0] < 0) GTEST_SKIP() << "fewer than two processors to pin to";
    int64_t ns = measureRoundTrip(cpus[0], cpus[1], 200);
    // A real measurement: pinned, and neither nothing nor a sleep's worth.
    EXPECT_GT(ns, 0);
    EXPECT_LT(ns, 1000000);
    // Pinning to a processor outside the mask fails and is reported as 0.
    EXPECT_EQ(measureRoundTrip(cpus[0], -1, 10), 0);
}

TEST(ProcessorCores, RoundTripsFromThePinnedCallerToEachOther) {
    std::vector<int> cpus = allowedProcessors();
    if (cpus.size() < 2 || cpus[0] < 0) GTEST_SKIP() << "fewer than two processors to pin to";
    ASSERT_TRUE(pinToProcessor(cpus[0]));
    EXPECT_EQ(currentProcessor(), cpus[0]);
    // One entry outside the mask among those that can be pinned.
    std::vector<int> others(cpus.begin() + 1, cpus.end());
    others.insert(others.begin() + 1, -1);
    std::vector<int64_t> trips = roundTripsFromHere(others, 50);
    ASSERT_TRUE(allowOnProcessors(cpus));
    ASSERT_EQ(trips.size(), others.size());
    for (size_t k = 0; k < others.size(); ++k) {
        if (others[k] < 0) {
            EXPECT_EQ(trips[k], 0);
        } else {
            EXPECT_GT(trips[k], 0) << others[k];
            EXPECT_LT(trips[k], 1000000) << others[k];
        }
    }
    EXPECT_EQ(allowedProcessors(), cpus);
}

// Told that any round trip is enough, the measuring stops at the first
// entry that can be pinned (after one that cannot) and leaves the rest 0;
// told that none is, it measures every entry. Neither side is left waiting.
TEST(ProcessorCores, RoundTripsStopAtTheFirstThatIsEnough) {
    std::vector<int> cpus = allowedProcessors();
    if (cpus.size() < 3 || cpus[0] < 0) GTEST_SKIP() << "fewer than three processors to pin to";
    ASSERT_TRUE(pinToProcessor(cpus[0]));
    std::vector<int> others = {-1};
    others.insert(others.end(), cpus.begin() + 1, cpus.end());
    for (int repeat = 0; repeat < 20; ++repeat) {
        const std::vector<int64_t> first = roundTripsFromHere(others, 4, INT64_MAX);
        ASSERT_EQ(first.size(), others.size());
        EXPECT_EQ(first[0], 0);
        EXPECT_GT(first[1], 0);
        for (size_t k = 2; k < others.size(); ++k) EXPECT_EQ(first[k], 0) << others[k];
    }
    const std::vector<int64_t> every = roundTripsFromHere(others, 4, 1);
    for (size_t k = 1; k < others.size(); ++k) EXPECT_GT(every[k], 0) << others[k];
    ASSERT_TRUE(allowOnProcessors(cpus));
}

}  // namespace
}  // namespace zelko
