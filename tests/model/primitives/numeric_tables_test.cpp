// The logistic, logit and log tables against their worked values and the
// properties their construction rules give them.
#include "model/primitives/numeric_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelko {
namespace {

struct Point {
    int in;
    int out;
};

// Inputs beyond 2047 on either side clamp to 4095 or 0, one step past the edge values 4094 and 1;
// the INT32 extremes show that clamping holds across the whole int range.
TEST(Logistic, WorkedValuesAndClamping) {
    const Point cases[] = {{0, 2047},     {1, 2051},         {-1, 2043},    {2047, 4094},
                           {-2047, 1},    {2048, 4095},      {-2048, 0},    {4, 2063},
                           {3, 2059},     {128, 2549},       {-1920, 2},    {1000000, 4095},
                           {-1000000, 0}, {INT32_MAX, 4095}, {INT32_MIN, 0}};
    for (const Point& c : cases) EXPECT_EQ(logistic(c.in), c.out) << "d = " << c.in;
}

TEST(Logistic, RisesMonotonicallyInsideTheRange) {
    for (int d = -2047; d < 2047; ++d) ASSERT_LE(logistic(d), logistic(d + 1)) << "d = " << d;
}

// Probabilities 0 and 1 share -2047 because logistic(-2047) is already 1. For 2048 the answer is
// 1, since logistic(0) is 2047 and logistic(1) is 2051.
TEST(Logit, WorkedValues) {
    const Point cases[] = {{0, -2047}, {1, -2047}, {2, -1984},   {2047, 0},
                           {2048, 1},  {2063, 4},  {4094, 1984}, {4095, 2047}};
    for (const Point& c : cases) EXPECT_EQ(logit(c.in), c.out) << "p = " << c.in;
}

TEST(Logit, IsTheSmallestLogitReachingEachProbability) {
    // Carrying x over from one p to the next finds the smallest logit only because logistic never
    // falls.
    int x = -2047;
    // 4095 is left out: logistic first reaches it at 2048, while logit stops at 2047.
    for (int p = 0; p < 4095; ++p) {
        while (logistic(x) < p) ++x;
        ASSERT_EQ(logit(p), x) << "p = " << p;
    }
}

TEST(ScaledLog, WorkedValues) {
    const Point cases[] = {{0, 0},  {1, 0},     {2, 16},     {3, 25},     {4, 32},
                           {7, 44}, {256, 128}, {1000, 159}, {65535, 255}};
    for (const Point& c : cases) EXPECT_EQ(scaledLog(c.in), c.out) << "x = " << c.in;
}

TEST(ScaledLog, StaysWithinOneOfSixteenLog2AndNeverFalls) {
    for (int x = 2; x < 65536; ++x) {
        // Fractions are dropped, as with 3, where 25.36 becomes 25, so the result may lag by
        // almost one.
        ASSERT_NEAR(scaledLog(x), 16.0 * std::log2(double(x)), 1.01) << "x = " << x;
        // Keeps x + 1 within 16 bits.
        if (x < 65535) {
            ASSERT_LE(scaledLog(x), scaledLog(x + 1)) << "x = " << x;
        }
    }
}

}  // namespace
}  // namespace zelko
