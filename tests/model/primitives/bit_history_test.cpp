// The bit-history transition table, the random hold of the top states, and
// the per-state probability tables.
#include "model/primitives/bit_history.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelko {
namespace {

int zeros(int s) { return bitHistoryTable[s][2]; }
int ones(int s) { return bitHistoryTable[s][3]; }

TEST(BitHistoryTable, UnusedRowsAreZeroAndTransitionsStayInOneTo252) {
    for (int s = 253; s < 256; ++s) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(bitHistoryTable[s][k], 0) << "state " << s;
    }
    for (int s = 0; s < 253; ++s) {
        for (int bit = 0; bit < 2; ++bit) {
            int next = bitHistoryTable[s][bit];
            EXPECT_TRUE(next >= 1 && next <= 252) << "state " << s << " bit " << bit;
        }
    }
}

TEST(BitHistoryTable, SampleRows) {
    struct Row {
        int state, after0, after1, zeros, ones;
    };
    const Row rows[] = {{0, 1, 2, 0, 0},        {1, 3, 5, 1, 0},        {2, 4, 6, 0, 1},
                        {3, 7, 10, 2, 0},       {46, 58, 61, 3, 3},     {67, 83, 69, 8, 0},
                        {128, 62, 139, 2, 11},  {193, 197, 115, 27, 0}, {204, 120, 208, 0, 29},
                        {209, 213, 125, 31, 0}, {213, 217, 125, 32, 0}, {246, 250, 69, 39, 1},
                        {249, 249, 135, 41, 0}, {251, 80, 251, 1, 40},  {252, 140, 252, 0, 41}};
    for (const Row& r : rows) {
        EXPECT_EQ(bitHistoryTable[r.state][0], r.after0) << "state " << r.state;
        EXPECT_EQ(bitHistoryTable[r.state][1], r.after1) << "state " << r.state;
        EXPECT_EQ(zeros(r.state), r.zeros) << "state " << r.state;
        EXPECT_EQ(ones(r.state), r.ones) << "state " << r.state;
    }
}

// A move into a top state that does not stand lands four states lower, on the
// same shape with one less in the larger count; a whole-table check of the rows.
TEST(BitHistoryTable, FallBackStateHasOneLessInItsLargerCount) {
    for (int s = 0; s < 253; ++s) {
        for (int bit = 0; bit < 2; ++bit) {
            int next = bitHistoryTable[s][bit];
            if (next < 204) continue;
            int low = next - 4;
            bool zerosLarger = zeros(next) > ones(next);
            EXPECT_EQ(zeros(low), zeros(next) - (zerosLarger ? 1 : 0)) << "state " << next;
            EXPECT_EQ(ones(low), ones(next) - (zerosLarger ? 0 : 1)) << "state " << next;
        }
    }
}

TEST(AdvanceHistory, FirstBitsFromTheEmptyState) {
    LaggedXorGenerator random;
    EXPECT_EQ(advanceHistory(0, 0, random), 1);
    EXPECT_EQ(advanceHistory(0, 1, random), 2);
    EXPECT_EQ(advanceHistory(1, 0, random), 3);
    EXPECT_EQ(advanceHistory(2, 1, random), 6);
}

// Every transition of the table, each tried many times: the result is the
// table's state, or 4 lower when the move into a top state does not stand,
// which is decided by the low (32 - shift) bits of the one draw it makes.
TEST(AdvanceHistory, TopStatesHoldExactlyWhenTheDrawsLowBitsAreZero) {
    LaggedXorGenerator random;
    LaggedXorGenerator shadow;
    for (int round = 0; round < 200; ++round) {
        for (int s = 0; s < 253; ++s) {
            for (int bit = 0; bit < 2; ++bit) {
                int target = bitHistoryTable[s][bit];
                int expected = target;
                if (target >= 204) {
                    int kept = 32 - ((452 - target) >> 3);
                    uint32_t lowBits = shadow.next() & ((1u << kept) - 1);
                    if (lowBits != 0) expected = target - 4;
                }
                ASSERT_EQ(advanceHistory(s, bit, random), expected)
                    << "state " << s << " bit " << bit;
            }
        }
    }
    // No draw was made beyond those of the top states.
    EXPECT_EQ(random.next(), shadow.next());
}

TEST(AdvanceHistory, HoldFrequenciesHalveEveryEightStates) {
    struct Move {
        int from, bit, into, oneIn;
    };
    const Move moves[] = {{200, 1, 204, 2}, {201, 0, 205, 4},  {202, 0, 206, 4},
                          {209, 0, 213, 8}, {217, 0, 221, 16}, {241, 0, 245, 128}};
    LaggedXorGenerator random;
    const int draws = 1 << 17;
    for (const Move& m : moves) {
        int held = 0;
        for (int i = 0; i < draws; ++i) {
            int next = advanceHistory(m.from, m.bit, random);
            ASSERT_TRUE(next == m.into || next == m.into - 4);
            held += next == m.into;
        }
        double expected = double(draws) / m.oneIn;
        EXPECT_NEAR(held, expected, expected * 0.1) << "into " << m.into;
    }
}

TEST(HistoryProbabilityTable, InitialEntries) {
    HistoryProbabilityTable t;
    const struct {
        int state, entry;
    } cases[] = {{0, 32768},   {1, 504},     {2, 65031},   {3, 254},     {248, 65523},
                 {252, 65523}, {253, 32768}, {254, 32768}, {255, 32768}, {4, 32768}};
    for (const auto& c : cases) EXPECT_EQ(t.entry(c.state), c.entry) << "state " << c.state;
    int largest = 0;
    for (int s = 0; s < 256; ++s) largest = std::max(largest, t.entry(s));
    EXPECT_EQ(largest, 65523);
    for (int s = 0; s < 256; ++s) {
        if (s != 248 && s != 252) {
            EXPECT_LT(t.entry(s), 65523) << "state " << s;
        }
    }
}

TEST(HistoryProbabilityTable, AdaptsTheStateReadLastThenReadsTheNewOne) {
    HistoryProbabilityTable t;
    EXPECT_EQ(t.adaptAndRead(1, 5), 32768);  // states 4 and 5 hold one zero and one one
    EXPECT_EQ(t.entry(0), 32768 + 128);      // (65790 - 32768) >> 8 = 128
    EXPECT_EQ(t.adaptAndRead(0, 2), 65031);
    EXPECT_EQ(t.entry(5), 32768 - 128);            // -32768 >> 8
    EXPECT_EQ(t.adaptAndRead(0, 2), 65031 - 255);  // -65031 >> 8 = -255 (floor)
}

TEST(HistoryProbabilityTable, EntriesSaturateWithoutWrapping) {
    for (int bit = 0; bit < 2; ++bit) {
        HistoryProbabilityTable t;
        for (int i = 0; i < 5000; ++i) t.adaptAndRead(bit, 0);
        int limit = bit ? 65535 : 0;
        EXPECT_EQ(t.entry(0), limit) << "bit " << bit;
        t.adaptAndRead(bit, 0);
        EXPECT_EQ(t.entry(0), limit) << "bit " << bit;
    }
}

}  // namespace
}  // namespace zelko
