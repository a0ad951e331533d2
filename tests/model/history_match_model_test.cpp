// Match model: finding a match, its inputs, the recorded length, dropping a
// match, the age limit of candidates and the length cap.
#include "model/history_match_model.h"

#include <gtest/gtest.h>

#include "model/model_test_support.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {
namespace {

// Twenty distinct bytes; at level 1 the match hash covers the last six.
const std::string kPattern = "QWERTYUIOPASDFGHJKLZ";

TEST(HistoryMatchModel, RepeatFoundAfterSixBytesPredictsTheNextByte) {
    for (uint32_t start : {0u, 0x7ffffff0u}) {  // the second run passes 2^31 bytes
        ModelDriver<HistoryMatchModel> d(1);
        d.startAt(start);
        d.bytes(kPattern);
        d.bytes(kPattern.substr(0, 5));
        EXPECT_EQ(d.model.matchLength(), 0);
        d.bytes(kPattern.substr(5, 1));
        // Six bytes agree; the byte before them (buffer start, 0) does not.
        EXPECT_EQ(d.model.matchLength(), 6);
        EXPECT_EQ(d.returned, 6);
        EXPECT_EQ(d.model.matchPointer(), int32_t(start + 6));
        // 'U' = 0101 0101: the first bit predicted is a 0.
        EXPECT_EQ(d.input(0), -4 * scaledLog(6));
        EXPECT_EQ(d.input(1), -6 * 4 * 16);
        d.bit(0);
        EXPECT_EQ(d.input(0), 4 * scaledLog(6));
        EXPECT_EQ(d.input(1), 6 * 4 * 16);
        for (int i = 6; i >= 0; --i) d.bit(('U' >> i) & 1);
        EXPECT_EQ(d.model.matchLength(), 7);
        EXPECT_EQ(d.returned, 7);
    }
}

TEST(HistoryMatchModel, MatchDroppedMidByteStillReportsTheRecordedLength) {
    ModelDriver<HistoryMatchModel> d(1);
    d.bytes(kPattern + kPattern.substr(0, 7));  // length 7, 'I' = 0100 1001 predicted
    const int wrong = 'I' ^ 0x10;               // bit 3 differs
    for (int i = 7; i >= 4; --i) d.bit((wrong >> i) & 1);
    EXPECT_EQ(d.model.matchLength(), 0);
    EXPECT_EQ(d.input(0), 0);
    EXPECT_EQ(d.input(1), 0);
    EXPECT_EQ(d.returned, 7);
    for (int i = 3; i >= 0; --i) d.bit((wrong >> i) & 1);
    EXPECT_EQ(d.returned, 0);  // the new search at the boundary finds nothing
}

TEST(HistoryMatchModel, WrongLastBitDropsTheMatchAtTheNextByte) {
    ModelDriver<HistoryMatchModel> d(1);
    d.bytes(kPattern + kPattern.substr(0, 7));
    d.byte('I' ^ 1);  // only the last bit disagrees
    // The boundary continues the match and records it; its first check drops it.
    EXPECT_EQ(d.returned, 8);
    EXPECT_EQ(d.model.matchLength(), 0);
    EXPECT_EQ(d.input(0), 0);
    EXPECT_EQ(d.input(1), 0);
}

TEST(HistoryMatchModel, CandidateOlderThanTheHistoryBufferIsIgnored) {
    const int32_t n = 1 << 20;  // history buffer at level 1
    struct Case {
        int32_t filler;
        bool found;
    };
    for (Case c : {Case{n - 21, true}, Case{n - 20, false}}) {
        ModelDriver<HistoryMatchModel> d(1);
        d.bytes(kPattern);
        for (int32_t i = 0; i < c.filler; ++i) d.byte('z');
        d.bytes(kPattern.substr(0, 6));
        EXPECT_EQ(d.model.matchLength() > 0, c.found) << c.filler;
    }
}

TEST(HistoryMatchModel, LengthGrowsByOnePerByteUpTo2047) {
    ModelDriver<HistoryMatchModel> d(1);
    int previous = 0;
    bool grewByOne = true;
    for (int i = 0; i < 2200; ++i) {
        d.byte('a');
        int now = d.model.matchLength();
        if (previous > 0 && previous < 2047 && now != previous + 1) grewByOne = false;
        previous = now;
    }
    EXPECT_TRUE(grewByOne);
    EXPECT_EQ(d.model.matchLength(), 2047);
    EXPECT_EQ(d.input(1), -32 * 4 * 16);  // 'a' starts with a 0
    EXPECT_EQ(d.input(0), -4 * scaledLog(2047));
}

}  // namespace
}  // namespace zelko
