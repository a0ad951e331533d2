// Coding session: the refiners' rate switch and context hash, the tables
// created on the first bit, and two sessions side by side sharing nothing.
#include "model/coding_session.h"

#include <gtest/gtest.h>

#include <climits>

#include "model/level_sizes.h"
#include "model/model_inputs.h"
#include "support/allocation_counter.h"

namespace zelko {
namespace {

TEST(CodingSession, RefinedRateSlowsStrictlyAfterOneAndTwoMebibytes) {
    struct Case {
        int32_t bytesCoded;
        int rate;
    };
    // A run past 2^31 bytes has a negative counter, which counts as small.
    for (Case c : {Case{0, 6}, Case{1048576, 6}, Case{1048577, 7}, Case{2097152, 7},
                   Case{2097153, 8}, Case{INT32_MAX, 8}, Case{INT32_MIN, 6}}) {
        EXPECT_EQ(refinedRate(c.bytesCoded), c.rate) << c.bytesCoded;
    }
}

TEST(CodingSession, MixHash3WrapsAndShiftsLogically) {
    EXPECT_EQ(mixHash3(0, 0, 0), 0u);
    EXPECT_EQ(mixHash3(1, 2, 3), 0x131abfcdu);
    EXPECT_EQ(mixHash3(255, 254, 4294967295u), 0x44e76097u);
}

TEST(CodingSession, TablesAreCreatedOnTheFirstBitSizedFromTheLevel) {
    for (int level : {1, 3}) {
        CodingSession session(level);
        EXPECT_EQ(session.probabilityOfOne(), 2048);
        EXPECT_EQ(session.refiners(), nullptr);
        EXPECT_EQ(session.ensemble(), nullptr);
        session.learn(1);
        ASSERT_NE(session.refiners(), nullptr);
        ASSERT_NE(session.ensemble(), nullptr);
        const LevelSizes& sizes = levelSizes(level);
        EXPECT_EQ(session.refiners()->orderOneRefiner.contexts(), kRefinerContexts);
        EXPECT_EQ(session.refiners()->orderZeroRefiner.contexts(), kOrderZeroRefinerContexts);
        EXPECT_EQ(session.ensemble()->mainMap().bucketCount(), uint32_t(sizes.mainMapBytes / 64));
        EXPECT_EQ(session.ensemble()->runTable(2).storedEntries(), sizes.runTableEntries + 6);
        EXPECT_EQ(session.ensemble()->wordLineModel(), nullptr);  // below level 4
        EXPECT_EQ(session.context().bitPosition, 1);
    }
}

TEST(CodingSession, LearningAllocatesNothingOnceTheTablesExist) {
    for (int level : {1, 4}) {
        CodingSession session(level);
        Bytes text = bytesOf("allocation-free after the first bit, at every bit position");
        auto learnByte = [&session](uint8_t c) {
            for (int i = 7; i >= 0; --i) session.learn((c >> i) & 1);
        };
        learnByte('x');
        uint64_t before = testing::allocationCount();
        for (uint8_t c : text) learnByte(c);
        EXPECT_EQ(testing::allocationCount(), before) << level;
    }
}

// Runs one coder per stream in its own session, one bit of each stream in
// turn: encoding when the streams are inputs, else decoding count bytes of each.
std::vector<Bytes> codeInterleaved(int level, CoderDirection direction,
                                   const std::vector<Bytes>& streams, size_t count = 0) {
    const size_t n = streams.size();
    std::vector<FILE*> files(n);
    std::vector<std::unique_ptr<CodingSession>> sessions(n);
    std::vector<ArithmeticCoder> coders(n);
    size_t bytes = count;
    for (size_t k = 0; k < n; ++k) {
        files[k] = std::tmpfile();
        if (direction == Decoding) {
            std::fwrite(streams[k].data(), 1, streams[k].size(), files[k]);
            std::rewind(files[k]);
        }
        sessions[k] = std::make_unique<CodingSession>(level);
        coders[k].start(*sessions[k], direction, files[k]);
        if (direction == Encoding) bytes = std::max(bytes, streams[k].size());
    }
    std::vector<Bytes> out(n);
    for (size_t i = 0; i < bytes; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            for (size_t k = 0; k < n; ++k) {
                if (direction == Encoding && i >= streams[k].size()) continue;
                int y = coders[k].codeBit(direction == Encoding ? (streams[k][i] >> bit) & 1 : 0);
                if (direction == Decoding) {
                    if (bit == 7) out[k].push_back(0);
                    out[k].back() = uint8_t(out[k].back() << 1 | y);
                }
            }
        }
    }
    for (size_t k = 0; k < n; ++k) {
        coders[k].finish();
        if (direction == Encoding) out[k] = readWhole(files[k]);
        std::fclose(files[k]);
    }
    return out;
}

// The proof that sessions share no state: two streams coded side by side,
// bit by bit, give the bytes each gives alone, and decode side by side.
TEST(CodingSession, InterleavedSessionsCodeWhatEachCodesAlone) {
    const std::vector<Bytes> inputs = {
        archiveStream({bytesOf(kEnglish), bytesOf(kEnglish)}),
        archiveStream({noiseBytes(1500, 3), fileBytes("/usr/bin/perl", 6 * 1024)}),
    };
    for (int level : {1, 4}) {
        std::vector<Bytes> coded = codeInterleaved(level, Encoding, inputs);
        for (size_t k = 0; k < inputs.size(); ++k)
            EXPECT_TRUE(coded[k] == encodeStream(level, inputs[k]))
                << "stream " << k << " level " << level;
        size_t count = std::min(inputs[0].size(), inputs[1].size());
        std::vector<Bytes> decoded = codeInterleaved(level, Decoding, coded, count);
        for (size_t k = 0; k < inputs.size(); ++k)
            EXPECT_TRUE(decoded[k] == Bytes(inputs[k].begin(), inputs[k].begin() + count)) << k;
    }
}

}  // namespace
}  // namespace zelko
