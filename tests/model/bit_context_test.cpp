// The shared bit context: advancing through bytes, the history buffer, its
// wrap-around, and the reset for a new run.
#include "model/bit_context.h"

#include <gtest/gtest.h>

namespace zelko {
namespace {

void codeByte(int c) {
    for (int i = 7; i >= 0; --i) {
        bitContext.codedBit = (c >> i) & 1;
        advanceBitContext();
    }
}

class BitContextTest : public ::testing::Test {
  protected:
    void SetUp() override { bitContext.reset(1); }
    void TearDown() override { bitContext.reset(4); }
};

TEST_F(BitContextTest, ResetGivesTheStartState) {
    codeByte(0x5a);
    bitContext.reset(3);
    EXPECT_EQ(bitContext.codedBit, 0);
    EXPECT_EQ(bitContext.partialByte, 1);
    EXPECT_EQ(bitContext.bitPosition, 0);
    EXPECT_EQ(bitContext.lastBytes, 0u);
    EXPECT_EQ(bitContext.bytesCoded, 0);
    EXPECT_EQ(bitContext.level, 3);
    EXPECT_EQ(bitContext.memUnit, 65536 << 3);
    EXPECT_EQ(bitContext.historyBuffer.size(), 1 << 22);
    EXPECT_EQ(bitContext.byteBack(1), 0);
}

TEST_F(BitContextTest, FirstAdvanceCompletesNoByte) {
    bitContext.codedBit = 1;
    advanceBitContext();
    EXPECT_EQ(bitContext.bitPosition, 1);
    EXPECT_EQ(bitContext.partialByte, 3);
    EXPECT_EQ(bitContext.bytesCoded, 0);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(bitContext.byteBack(i), 0);
}

TEST_F(BitContextTest, EighthAdvanceCompletesTheByte) {
    const int bytes[] = {0x41, 0x00, 0xff, 0x80, 0x17};
    int coded = 0;
    for (int c : bytes) {
        for (int i = 7; i >= 0; --i) {
            EXPECT_EQ(bitContext.bitPosition, 7 - i);
            bitContext.codedBit = (c >> i) & 1;
            advanceBitContext();
            if (i > 0) {
                EXPECT_EQ(bitContext.partialByte, (256 | c) >> i);
            }
        }
        ++coded;
        EXPECT_EQ(bitContext.partialByte, 1);
        EXPECT_EQ(bitContext.bitPosition, 0);
        EXPECT_EQ(bitContext.bytesCoded, coded);
        EXPECT_EQ(bitContext.byteBack(1), c);
        EXPECT_EQ(int(bitContext.lastBytes & 255), c);
    }
    EXPECT_EQ(bitContext.lastBytes, 0x00ff8017u);
    EXPECT_EQ(bitContext.byteBack(5), 0x41);
    EXPECT_EQ(bitContext.bufferAt(0), 0x41);
    EXPECT_EQ(bitContext.bufferAt(4), 0x17);
}

// Level 1 keeps 2^20 bytes: once more are coded, the oldest are overwritten.
TEST_F(BitContextTest, HistoryBufferKeepsTheLastNBytes) {
    const int n = 1 << 20;
    ASSERT_EQ(bitContext.historyBuffer.size(), n);
    for (int k = 0; k < n + 3; ++k) codeByte(k * 7 + (k >> 20) * 100);
    EXPECT_EQ(bitContext.bytesCoded, n + 3);
    EXPECT_EQ(bitContext.byteBack(1), ((n + 2) * 7 + 100) & 255);
    EXPECT_EQ(bitContext.byteBack(n), (3 * 7) & 255);
    // n + 1 places back is byte 2, overwritten by byte n + 2.
    EXPECT_EQ(bitContext.byteBack(n + 1), bitContext.byteBack(1));
    EXPECT_EQ(bitContext.bufferAt(2), bitContext.byteBack(1));
}

}  // namespace
}  // namespace zelko
