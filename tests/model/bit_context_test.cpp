// The bit context: advancing through bytes, the history buffer, its
// wrap-around, and the start state of a new run.
#include "model/bit_context.h"

#include <gtest/gtest.h>

#include "model/level_sizes.h"

namespace zelko {
namespace {

// Drives a BitContext one bit at a time and checks its counters and history against bytes known in
// advance. A bit enters in two steps: codedBit is set, then advance() takes it in. codeByte does
// this eight times from the highest bit down, so a test can work in whole bytes and use only the
// low eight bits of its argument.
class BitContextTest : public ::testing::Test {
  protected:
    void codeByte(int c) {
        for (int i = 7; i >= 0; --i) {
            context.codedBit = (c >> i) & 1;
            context.advance();
        }
    }
    BitContext context{1};
};

TEST(BitContext, StartsAtTheStartStateWithTheLevelsHistoryBuffer) {
    BitContext context(3);
    EXPECT_EQ(context.codedBit, 0);
    EXPECT_EQ(context.partialByte, 1);
    EXPECT_EQ(context.bitPosition, 0);
    EXPECT_EQ(context.lastBytes, 0u);
    EXPECT_EQ(context.bytesCoded, 0);
    EXPECT_EQ(context.level, 3);
    EXPECT_EQ(context.historyBuffer.size(), levelSizes(3).historyBytes);
    EXPECT_EQ(context.byteBack(1), 0);
}

TEST_F(BitContextTest, FirstAdvanceCompletesNoByte) {
    context.codedBit = 1;
    context.advance();
    EXPECT_EQ(context.bitPosition, 1);
    EXPECT_EQ(context.partialByte, 3);
    EXPECT_EQ(context.bytesCoded, 0);
    // One bit leaves the history untouched: looking back still reads 0 at each of these distances.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(context.byteBack(i), 0);
}

TEST_F(BitContextTest, EighthAdvanceCompletesTheByte) {
    const int bytes[] = {0x41, 0x00, 0xff, 0x80, 0x17};
    int coded = 0;
    for (int c : bytes) {
        for (int i = 7; i >= 0; --i) {
            EXPECT_EQ(context.bitPosition, 7 - i);
            context.codedBit = (c >> i) & 1;
            context.advance();
            if (i > 0) {
                // partialByte is a leading 1 followed by the bits so far. For 0x41 after two bits,
                // i is 6 and 0x141 >> 6 gives 5, binary 101.
                EXPECT_EQ(context.partialByte, (256 | c) >> i);
            }
        }
        ++coded;
        EXPECT_EQ(context.partialByte, 1);
        EXPECT_EQ(context.bitPosition, 0);
        EXPECT_EQ(context.bytesCoded, coded);
        EXPECT_EQ(context.byteBack(1), c);
        EXPECT_EQ(int(context.lastBytes & 255), c);
    }
    // lastBytes has room for four bytes, so the fifth pushed 0x41 out; the history buffer still
    // holds it.
    EXPECT_EQ(context.lastBytes, 0x00ff8017u);
    EXPECT_EQ(context.byteBack(5), 0x41);
    EXPECT_EQ(context.bufferAt(0), 0x41);
    EXPECT_EQ(context.bufferAt(4), 0x17);
}

// Level 1 keeps 2^20 bytes: once more are coded, the oldest are overwritten.
TEST_F(BitContextTest, HistoryBufferKeepsTheLastNBytes) {
    const int n = levelSizes(1).historyBytes;
    ASSERT_EQ(context.historyBuffer.size(), n);
    // The added 100 tells the second pass from the first. 7 * 2^20 is a multiple of 256, so
    // without it byte n + 2 would equal byte 2 and the overwrite would go unnoticed.
    for (int k = 0; k < n + 3; ++k) codeByte(k * 7 + (k / n) * 100);
    EXPECT_EQ(context.bytesCoded, n + 3);
    EXPECT_EQ(context.byteBack(1), ((n + 2) * 7 + 100) & 255);
    // With n + 3 bytes coded, n back is byte 3, the oldest one kept: 21.
    EXPECT_EQ(context.byteBack(n), (3 * 7) & 255);
    // n + 1 places back is byte 2, overwritten by byte n + 2.
    EXPECT_EQ(context.byteBack(n + 1), context.byteBack(1));
    EXPECT_EQ(context.bufferAt(2), context.byteBack(1));
}

}  // namespace
}  // namespace zelko
