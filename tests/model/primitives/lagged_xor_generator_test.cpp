// The random source: its seeds, its first draws, and the wrap of the write
// position onto word 0 at the 64th draw.
#include "model/primitives/lagged_xor_generator.h"

#include <gtest/gtest.h>

namespace zelko {
namespace {

TEST(LaggedXorGenerator, SeedWords) {
    LaggedXorGenerator g;
    EXPECT_EQ(g.word(0), 123456789u);
    EXPECT_EQ(g.word(1), 987654321u);
    EXPECT_EQ(g.word(2), 2451732073u);
    EXPECT_EQ(g.word(63), 3913802403u);
}

TEST(LaggedXorGenerator, DrawsFollowTheRecurrence) {
    LaggedXorGenerator g;
    EXPECT_EQ(g.next(), 2423102128u);
    EXPECT_EQ(g.next(), 4176306563u);
    EXPECT_EQ(g.next(), 2472776840u);
    for (int i = 4; i < 1000; ++i) g.next();
    EXPECT_EQ(g.next(), 3474167643u);
}

TEST(LaggedXorGenerator, SixtyFourthDrawOverwritesWordZero) {
    LaggedXorGenerator g;
    for (int i = 1; i < 64; ++i) {
        uint32_t r = g.next();
        ASSERT_EQ(g.word(i), r) << "draw " << i;
        ASSERT_EQ(g.word(0), 123456789u) << "draw " << i;
    }
    uint32_t expected = g.word(40) ^ g.word(9);
    EXPECT_EQ(g.next(), expected);
    EXPECT_EQ(g.word(0), expected);
    EXPECT_EQ(expected, 3688706247u);
}

}  // namespace
}  // namespace zelko
