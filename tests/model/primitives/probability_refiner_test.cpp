// Adaptive probability stages: the starting curve, the learn-then-locate
// order, and saturation of the control points.
#include "model/primitives/probability_refiner.h"

#include <gtest/gtest.h>

#include "support/coded_bit_fixture.h"

namespace zelko {
namespace {

using ProbabilityRefinerTest = testing::CodedBitTest;

TEST_F(ProbabilityRefinerTest, StartsOnTheLogisticCurveTimesSixteen) {
    ProbabilityRefiner r(3);
    for (int cx = 0; cx < 3; ++cx) {
        EXPECT_EQ(r.point(cx, 0), 0);
        EXPECT_EQ(r.point(cx, 1), 32);
        EXPECT_EQ(r.point(cx, 16), 32752);
        EXPECT_EQ(r.point(cx, 17), 2549 * 16);
        EXPECT_EQ(r.point(cx, 32), 65520);
    }
}

// On an untouched curve the output is the logistic of p's logit, less at most
// the one unit that the truncating interpolation loses.
TEST_F(ProbabilityRefinerTest, FreshStageReturnsAboutItsInput) {
    for (int p = 0; p < 4096; ++p) {
        ProbabilityRefiner r(2);
        int out =
            r.refine(codedBit, p, 1, 7);  // context 1: the first call only learns on context 0
        int expected = logistic(logit(p));
        ASSERT_TRUE(out == expected || out == expected - 1) << "p = " << p << " gave " << out;
    }
    ProbabilityRefiner r(1);
    EXPECT_EQ(r.refine(codedBit, 2047, 0, 8), 2047);
}

TEST_F(ProbabilityRefinerTest, FirstCallLearnsOnContextZeroAtItsOwnRate) {
    ProbabilityRefiner r(4);
    codedBit = 1;
    EXPECT_EQ(r.refine(codedBit, 2047, 2, 6), 2047);
    EXPECT_EQ(r.point(0, 0), 1024);       // (65598 - 0) >> 6
    EXPECT_EQ(r.point(0, 1), 32 + 1024);  // (65598 - 32) >> 6
    EXPECT_EQ(r.point(2, 16), 32752);     // located, not yet learnt on
    codedBit = 0;
    r.refine(codedBit, 2047, 1, 7);
    EXPECT_EQ(r.point(2, 16), 32752 - 256);  // -32752 >> 7 rounds down
    EXPECT_EQ(r.point(2, 17), 40784 - 319);  // -40784 >> 7
    EXPECT_EQ(r.point(1, 16), 32752);
}

TEST_F(ProbabilityRefinerTest, LearnsBeforeItLocates) {
    ProbabilityRefiner r(1);
    codedBit = 1;
    EXPECT_EQ(r.refine(codedBit, 2047, 0, 8), 2047);
    // The second call first moves point 16 to 32752 + (65790 - 32752) >> 8,
    // then reads it: 32881 * 128 >> 11.
    EXPECT_EQ(r.refine(codedBit, 2047, 0, 8), 2055);
}

TEST_F(ProbabilityRefinerTest, ExtremeProbabilitiesUseTheEndSegments) {
    const struct { int p, lower; } cases[] = {{0, 0}, {1, 0}, {4095, 31}, {4094, 31}, {2047, 16}};
    for (const auto& c : cases) {
        ProbabilityRefiner r(4);
        r.refine(codedBit, c.p, 3, 8);
        codedBit = 1;
        r.refine(codedBit, 2047, 0, 8);  // learns on the points the call before read
        codedBit = 0;
        for (int k = 0; k < 33; ++k) {
            ProbabilityRefiner fresh(1);
            bool moved = k == c.lower || k == c.lower + 1;
            EXPECT_EQ(r.point(3, k) != fresh.point(0, k), moved) << "p = " << c.p << " point " << k;
        }
    }
}

TEST_F(ProbabilityRefinerTest, PointsSaturateAtEveryRate) {
    for (int rate = 6; rate <= 8; ++rate) {
        for (int bit = 0; bit < 2; ++bit) {
            ProbabilityRefiner r(1);
            codedBit = bit;
            int p = bit ? 4095 : 0;
            int lower = bit ? 31 : 0;
            for (int i = 0; i < 3000; ++i) r.refine(codedBit, p, 0, rate);
            int limit = bit ? 65535 : 0;
            EXPECT_EQ(r.point(0, lower), limit) << "rate " << rate << " bit " << bit;
            EXPECT_EQ(r.point(0, lower + 1), limit) << "rate " << rate << " bit " << bit;
            EXPECT_EQ(r.refine(codedBit, p, 0, rate), bit ? 4095 : 0) << "rate " << rate;
            EXPECT_EQ(r.point(0, lower + 1), limit) << "rate " << rate << " bit " << bit;
        }
    }
}

}  // namespace
}  // namespace zelko
