// The arithmetic coder against fixed predictors, where every byte is known.
#include "coder/arithmetic_coder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace zelko {
namespace {

// What every test session shares: the level it codes at, 1 unless set.
struct TestSession {
    int codedLevel = 1;
    // The coder takes its mode from here: at 0 bytes pass through unmodelled, at 1 each bit goes
    // through the predictor. Encoding and decoding sessions must therefore agree on it.
    int level() const { return codedLevel; }
};

// Holds no state, so encoder and decoder agree without learning. P counts in 4096ths, 2048 being
// one half.
template <int P>
struct ConstantPredictor : TestSession {
    int probabilityOfOne() const { return P; }
    void learn(int) {}
};

std::vector<int> readAll(FILE* f) {
    std::rewind(f);
    std::vector<int> bytes;
    // c is an int so that EOF stays apart from a stored 0xff. The loop leaves the file at its end,
    // so decoding afterwards needs another rewind.
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(c);
    return bytes;
}

// Writes bytes into a fresh temporary file, rewound for reading.
FILE* fileWith(const std::vector<int>& bytes) {
    FILE* f = std::tmpfile();
    for (int c : bytes) std::putc(c, f);
    std::rewind(f);
    return f;
}

// Answers a fixed list of probabilities, one per bit, then 2048.
struct ScriptedPredictor : TestSession {
    const std::vector<int>* script = nullptr;
    // Counts the bits learnt, whatever their values. A decoder needs a fresh session because the
    // encoder's has already moved through the script.
    size_t next = 0;
    int probabilityOfOne() const {
        return script && next < script->size() ? (*script)[next] : 2048;
    }
    void learn(int) { ++next; }
};

// Adapts a 16-bit probability per (previous byte, partial byte) and keeps its
// own bit context, so it sees the same bits when encoding and decoding.
struct AdaptivePredictor : TestSession {
    std::vector<uint16_t> table = std::vector<uint16_t>(65536, 32768);
    // The leading 1 marks how many bits are in, so the prefixes 0 and 00 use different entries.
    // After the eight bits of 0x41 it is 0x141, whose low eight bits are the finished byte.
    int partial = 1;
    int previous = 0;
    // Entries start at 32768, which gives 2048. Repeated zeros bring one down to 15, which gives
    // 0, so this predictor too relies on the coder raising a zero probability.
    int probabilityOfOne() const { return table[previous << 8 | partial] >> 4; }
    void learn(int bit) {
        uint16_t& e = table[previous << 8 | partial];
        // Moves a sixteenth of the way towards the bit's end of the range: from 32768 a 1 gives
        // 34815 and a 0 gives 30720. Rounding down keeps both within 16 bits. The entry is picked
        // before partial changes, so it is the one that predicted this bit.
        e = uint16_t(bit ? e + ((65535 - e) >> 4) : e - (e >> 4));
        partial = partial * 2 + bit;
        if (partial >= 256) {
            previous = partial & 255;
            partial = 1;
        }
    }
};

TEST(ArithmeticCoder, PredictorAnsweringZeroStillCodesAOne) {
    FILE* f = std::tmpfile();
    ConstantPredictor<0> coderSession;
    BasicArithmeticCoder<ConstantPredictor<0>> coder;
    coder.start(coderSession, Encoding, f);
    // p becomes 1: a 1 keeps [0, 0xfffff], whose top byte 0 is final at once.
    EXPECT_EQ(coder.codeBit(1), 1);
    EXPECT_EQ(coder.rangeLow(), 0u);
    EXPECT_EQ(coder.rangeHigh(), 0x0fffffffu);
    coder.putByte(0xff);
    coder.putByte(0x00);
    coder.putByte(0xa5);
    coder.finish();

    std::rewind(f);
    ConstantPredictor<0> decoderSession;
    BasicArithmeticCoder<ConstantPredictor<0>> decoder;
    decoder.start(decoderSession, Decoding, f);
    // When decoding, the argument does not matter and the bit read is returned. This call mirrors
    // the lone bit coded before the bytes; without it the first getByte would start one bit early.
    EXPECT_EQ(decoder.codeBit(0), 1);
    EXPECT_EQ(decoder.getByte(), 0xff);
    EXPECT_EQ(decoder.getByte(), 0x00);
    EXPECT_EQ(decoder.getByte(), 0xa5);
    std::fclose(f);
}

// Four bits narrow the interval to [0x7fffffff, 0x80000000]; the fifth makes
// both bounds equal, so all four bytes go out at once and the full range returns.
TEST(ArithmeticCoder, EqualBoundsShiftOutFourBytes) {
    // After four bits the bounds still differ in their top byte, 0x7f against 0x80, so nothing has
    // been written. The fifth bit, at one half, divides the two values left: a 1 keeps 0x7fffffff
    // and a 0 keeps 0x80000000, the four bytes each case expects. The closing 0x00 comes from
    // finish.
    const std::vector<int> script = {2046, 1, 4094, 7, 2048};
    const struct {
        int lastBit;
        std::vector<int> bytes;
    } cases[] = {{1, {0x7f, 0xff, 0xff, 0xff, 0x00}}, {0, {0x80, 0x00, 0x00, 0x00, 0x00}}};
    for (const auto& c : cases) {
        const int bits[] = {0, 1, 0, 1, c.lastBit};
        FILE* f = std::tmpfile();
        ScriptedPredictor coderSession;
        coderSession.script = &script;
        BasicArithmeticCoder<ScriptedPredictor> coder;
        coder.start(coderSession, Encoding, f);

        for (int i = 0; i < 4; ++i) coder.codeBit(bits[i]);
        EXPECT_EQ(coder.rangeLow(), 0x7fffffffu);
        EXPECT_EQ(coder.rangeHigh(), 0x80000000u);
        EXPECT_EQ(std::ftell(f), 0);
        coder.codeBit(c.lastBit);
        EXPECT_EQ(std::ftell(f), 4);
        EXPECT_EQ(coder.rangeLow(), 0u);
        EXPECT_EQ(coder.rangeHigh(), 0xffffffffu);
        coder.finish();
        EXPECT_EQ(readAll(f), c.bytes) << "last bit " << c.lastBit;

        std::rewind(f);
        ScriptedPredictor decoderSession;
        decoderSession.script = &script;
        BasicArithmeticCoder<ScriptedPredictor> decoder;
        decoder.start(decoderSession, Decoding, f);

        for (int bit : bits) EXPECT_EQ(decoder.codeBit(0), bit);
        std::fclose(f);
    }
}

TEST(ArithmeticCoder, NoBitsGiveTheSingleByteZero) {
    FILE* f = std::tmpfile();
    ConstantPredictor<2048> coderSession;
    BasicArithmeticCoder<ConstantPredictor<2048>> coder;
    coder.start(coderSession, Encoding, f);
    coder.finish();
    EXPECT_EQ(readAll(f), std::vector<int>{0x00});
    std::fclose(f);
}

// With probability one half each decoded byte is the complement of the
// archive byte; the missing bytes of a short region read as 255.
TEST(ArithmeticCoder, ShortRegionIsFilledWith255) {
    // At level 1 start reads four bytes ahead, so a region of one byte is already 3 past its end
    // before the first getByte. 0xab decodes to 0x54 and each filler 255 to 0x00.
    const struct {
        std::vector<int> region;
        int pastEnd;
        std::vector<int> decoded;
    } cases[] = {
        {{}, 4, {0x00, 0x00}},
        {{0xab}, 3, {0x54, 0x00}},
        {{0xab, 0xcd, 0x12}, 1, {0x54, 0x32, 0xed, 0x00}},
    };
    for (const auto& c : cases) {
        FILE* f = fileWith(c.region);
        ConstantPredictor<2048> decoderSession;
        BasicArithmeticCoder<ConstantPredictor<2048>> decoder;
        decoder.start(decoderSession, Decoding, f);
        EXPECT_EQ(decoder.readsPastEnd(), c.pastEnd) << c.region.size() << " bytes";
        for (int expected : c.decoded)
            EXPECT_EQ(decoder.getByte(), expected) << c.region.size() << " bytes";
        std::fclose(f);
    }
}

TEST(ArithmeticCoder, AdaptiveRoundTripOverHundredsOfKilobytes) {
    // Text-like words, long runs and stretches of noise.
    std::mt19937 rng(7);
    std::vector<int> data;
    const char* words[] = {"the ", "coder ", "zelko ", "bits ", "of ", "a ", "stream\n"};
    // A round of text adds about 940 bytes on average, a run 1500 and noise 1000. Noise, which
    // does not shrink, is thus under a third of the data, and the bound of half the size leaves
    // room for it.
    while (data.size() < 300000) {
        switch (rng() % 3) {
            case 0:
                for (int i = 0; i < 200; ++i)
                    for (const char* w = words[rng() % 7]; *w; ++w) data.push_back(uint8_t(*w));
                break;
            case 1:
                data.insert(data.end(), rng() % 3000, int(rng() % 256));
                break;
            default:
                for (int i = rng() % 2000; i > 0; --i) data.push_back(int(rng() % 256));
        }
    }

    FILE* f = std::tmpfile();
    AdaptivePredictor coderSession;
    BasicArithmeticCoder<AdaptivePredictor> coder;
    coder.start(coderSession, Encoding, f);
    for (int c : data) coder.putByte(c);
    coder.finish();
    long packed = std::ftell(f);
    EXPECT_LT(packed, long(data.size() / 2))
        << "the predictor should have learnt the text and runs";

    std::rewind(f);
    AdaptivePredictor decoderSession;
    BasicArithmeticCoder<AdaptivePredictor> decoder;
    decoder.start(decoderSession, Decoding, f);
    // Stops at the first mismatch, since a wrong byte also puts the predictor's context out of
    // step for those after it.
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(decoder.getByte(), data[i]) << "byte " << i;
    std::fclose(f);
}

// A 1 keeps the lower half of the interval, so it appears in the output as a 0 bit: 0x41 is
// written as 0xBE.
TEST(ArithmeticCoder, HalfPredictorEmitsComplementOfEachByte) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ConstantPredictor<2048> coderSession;
    BasicArithmeticCoder<ConstantPredictor<2048>> coder;
    coder.start(coderSession, Encoding, f);
    coder.putByte(0x00);
    coder.putByte(0x41);
    coder.finish();
    EXPECT_EQ(readAll(f), (std::vector<int>{0xFF, 0xBE, 0x00}));

    std::rewind(f);
    ConstantPredictor<2048> decoderSession;
    BasicArithmeticCoder<ConstantPredictor<2048>> decoder;
    decoder.start(decoderSession, Decoding, f);
    EXPECT_EQ(decoder.getByte(), 0x00);
    EXPECT_EQ(decoder.getByte(), 0x41);
    std::fclose(f);
}

TEST(ArithmeticCoder, LevelZeroMovesRawBytes) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ConstantPredictor<2048> coderSession;
    coderSession.codedLevel = 0;
    BasicArithmeticCoder<ConstantPredictor<2048>> coder;
    coder.start(coderSession, Encoding, f);
    // -1 is stored as its low eight bits, 255. 7 stays 7, not the complement 0xF8 this predictor
    // gives at level 1.
    coder.putByte(-1);
    coder.putByte(7);
    coder.finish();
    EXPECT_EQ(readAll(f), (std::vector<int>{255, 7}));

    std::rewind(f);
    ConstantPredictor<2048> decoderSession;
    decoderSession.codedLevel = 0;
    BasicArithmeticCoder<ConstantPredictor<2048>> decoder;
    decoder.start(decoderSession, Decoding, f);
    EXPECT_EQ(decoder.getByte(), 255);
    EXPECT_EQ(decoder.getByte(), 7);
    // The int result tells the end, -1, from a stored 255. This is the one read past the end, as
    // level 0 reads nothing ahead at start.
    EXPECT_EQ(decoder.getByte(), -1);
    EXPECT_EQ(decoder.readsPastEnd(), 1);
    std::fclose(f);
}

}  // namespace
}  // namespace zelko
