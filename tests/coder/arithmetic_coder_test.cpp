// The arithmetic coder against fixed predictors, where every byte is known.
#include "coder/arithmetic_coder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace zelko {
namespace {

template <int P>
struct ConstantPredictor {
    int probabilityOfOne() const { return P; }
    void learn() {}
};

std::vector<int> readAll(FILE* f) {
    std::rewind(f);
    std::vector<int> bytes;
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(c);
    return bytes;
}

TEST(ArithmeticCoder, HalfPredictorEmitsComplementOfEachByte) {
    bitContext.level = 1;
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    BasicArithmeticCoder<ConstantPredictor<2048>> coder;
    coder.start(Encoding, f);
    coder.putByte(0x00);
    coder.putByte(0x41);
    coder.finish();
    EXPECT_EQ(readAll(f), (std::vector<int>{0xFF, 0xBE, 0x00}));

    std::rewind(f);
    BasicArithmeticCoder<ConstantPredictor<2048>> decoder;
    decoder.start(Decoding, f);
    EXPECT_EQ(decoder.getByte(), 0x00);
    EXPECT_EQ(decoder.getByte(), 0x41);
    std::fclose(f);
}

TEST(ArithmeticCoder, LevelZeroMovesRawBytes) {
    bitContext.level = 0;
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    BasicArithmeticCoder<ConstantPredictor<2048>> coder;
    coder.start(Encoding, f);
    coder.putByte(-1);
    coder.putByte(7);
    coder.finish();
    EXPECT_EQ(readAll(f), (std::vector<int>{255, 7}));

    std::rewind(f);
    BasicArithmeticCoder<ConstantPredictor<2048>> decoder;
    decoder.start(Decoding, f);
    EXPECT_EQ(decoder.getByte(), 255);
    EXPECT_EQ(decoder.getByte(), 7);
    EXPECT_EQ(decoder.getByte(), -1);
    EXPECT_EQ(decoder.readsPastEnd(), 1);
    std::fclose(f);
    bitContext.level = 4;
}

}  // namespace
}  // namespace zelko
