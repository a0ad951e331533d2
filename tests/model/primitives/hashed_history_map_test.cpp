// Hashed context map: the start references, a context's first occurrences,
// the pending-history fill-in, runs, slot replacement and the inputs.
#include "model/primitives/hashed_history_map.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "model/primitives/lagged_xor_generator.h"
#include "model/primitives/logit_mixer.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {
namespace {

using Slot = std::array<int, 7>;

// Drives a map byte by byte the way a model does, keeping the last bit and
// byte, and keeps the inputs of the last call.
class MapDriver {
  public:
    explicit MapDriver(int contexts, int32_t tableBytes = 65536)
        : map(tableBytes, contexts, random), mixer_(contexts * 6, 1, 1, 0) {}

    // Bit position 0: registers the contexts and predicts the first bit.
    int beginByte(const std::vector<uint32_t>& hashes) {
        for (uint32_t h : hashes) map.setContext(h);
        return call(1, 0);
    }

    // Bit positions from..to of value, after beginByte.
    void bits(int value, int from, int to) {
        for (int b = from; b <= to; ++b) {
            lastBit_ = (value >> (8 - b)) & 1;
            lastCount = call((value | 256) >> (8 - b), b);
        }
    }

    // The rest of value, which then is the last byte.
    void finishByte(int value, int from = 1) {
        bits(value, from, 7);
        lastBit_ = value & 1;
        lastByte_ = value;
    }

    void byte(const std::vector<uint32_t>& hashes, int value) {
        beginByte(hashes);
        finishByte(value);
    }

    int input(int i) const { return inputs_[i]; }
    int runCount(int i) { return map.byteAt(map.runPointer(i)); }
    int runByte(int i) { return map.byteAt(map.runPointer(i) + 1); }

    // The slot with context i's checksum in bucket n, or nothing.
    bool findSlotBytes(int i, uint32_t n, Slot& slot) {
        uint16_t check = uint16_t(map.contextHash(i) >> 16);
        HistoryBucket& bucket = map.bucket(n);
        for (int j = 0; j < 7; ++j) {
            if (bucket.checks[j] != check) continue;
            for (int k = 0; k < 7; ++k) slot[k] = bucket.slots[j].bytes[k];
            return true;
        }
        return false;
    }
    uint32_t bucketOf(int i, int c0) {
        return (map.contextHash(i) + uint32_t(c0)) & (map.bucketCount() - 1);
    }

    LaggedXorGenerator random;
    HashedHistoryMap map;
    int lastCount = 0;

  private:
    int call(int c0, int b) {
        int known = map.predictBit(mixer_, c0, b, lastByte_, lastBit_);
        inputs_.assign(mixer_.inputCount(), 0);
        for (int i = 0; i < mixer_.inputCount(); ++i) inputs_[i] = mixer_.input(i);
        mixer_.discardInputs();
        return known;
    }

    LogitMixer mixer_;
    std::vector<int> inputs_;
    int lastBit_ = 0;
    int lastByte_ = 0;
};

constexpr uint32_t kH = 0x12345678u;
constexpr uint32_t kG = 0x0badf00du;

TEST(HashedHistoryMap, SetContextScramblesByHashAndIndex) {
    LaggedXorGenerator random;
    HashedHistoryMap map(4096, 2, random);
    map.setContext(1);
    map.setContext(1);
    EXPECT_EQ(map.contextsSet(), 2);
    EXPECT_EQ(map.contextHash(0), 0xc1011ca1u);
    EXPECT_EQ(map.contextHash(1), 0x29b41ca2u);
}

TEST(HashedHistoryMap, StartingReferencesAreAdvancedAndUpdatedAtTheFirstBoundary) {
    MapDriver d(1, 4096);
    EXPECT_EQ(d.map.statePointer(0), HashedHistoryMap::slotOffset(0, 0));
    EXPECT_EQ(d.map.runPointer(0), HashedHistoryMap::slotOffset(0, 0) + 3);
    d.finishByte('Q');  // no context registered yet: nothing happens
    EXPECT_EQ(d.map.bucket(0).slots[0].bytes[0], 0);
    d.beginByte({kH});
    ASSERT_NE(d.bucketOf(0, 1), 0u);
    const uint8_t* start = d.map.bucket(0).slots[0].bytes;
    EXPECT_EQ(start[0], 2);  // 'Q' ends in a 1: state 0 becomes "one 1"
    EXPECT_EQ(start[3], 2);
    EXPECT_EQ(start[4], 'Q');
}

TEST(HashedHistoryMap, FirstOccurrenceHasNoRunAndNoLaterHistories) {
    MapDriver d(1);
    d.byte({kG}, 'a');
    int known = d.beginByte({kH});
    EXPECT_EQ(known, 0);
    EXPECT_EQ(d.input(0), 0);  // run input: scaledLog(1) = 0
    EXPECT_EQ(d.input(3), 0);  // state 0: no zeros and no ones
    EXPECT_EQ(d.input(4), d.input(2));
    EXPECT_EQ(d.input(5), d.input(2));
    d.bits('k', 1, 1);
    EXPECT_NE(d.map.statePointer(0), HashedHistoryMap::kNone);
    for (int b = 2; b <= 7; ++b) {
        d.bits('k', b, b);
        EXPECT_EQ(d.map.statePointer(0), HashedHistoryMap::kNone) << b;
        EXPECT_EQ(d.lastCount, 0);
    }
}

TEST(HashedHistoryMap, SecondOccurrenceAfterAGapFillsInTheRememberedByte) {
    MapDriver d(1);
    d.byte({kH}, 0xB4);  // 1011 0100 follows kH
    d.byte({kG}, 'z');
    d.beginByte({kH});
    EXPECT_EQ(d.runCount(0), 2);
    EXPECT_EQ(d.runByte(0), 0xB4);
    Slot a, b;
    ASSERT_TRUE(d.findSlotBytes(0, d.bucketOf(0, 0b110), a));
    ASSERT_TRUE(d.findSlotBytes(0, d.bucketOf(0, 0b110110), b));
    // Bits 2, 3 and 4 (1, 1, 0) as single-bit histories, then bits 5, 6 and 7 (1, 0, 0).
    EXPECT_EQ(a, (Slot{2, 0, 2, 0, 0, 0, 1}));
    EXPECT_EQ(b, (Slot{2, 0, 1, 0, 0, 1, 0}));

    // At bit position 2 the filled-in state "one 1" is in use.
    d.bits(0xB4, 1, 2);
    EXPECT_EQ(d.lastCount, 1);
    int t = d.input(1), p = (d.input(2) + 255) / 2;
    EXPECT_EQ(d.input(3), t);
    EXPECT_EQ(d.input(4), p);
    EXPECT_EQ(d.input(5), p - 255);
}

TEST(HashedHistoryMap, ConsecutiveOccurrencesFillInAtTheThird) {
    MapDriver d(1);
    d.byte({kH}, 0xB4);
    d.beginByte({kH});  // the run is updated only after the fill-in test
    EXPECT_EQ(d.runCount(0), 2);
    Slot a;
    EXPECT_FALSE(d.findSlotBytes(0, d.bucketOf(0, 0b110), a));
    d.bits(0xB4, 1, 2);
    EXPECT_EQ(d.lastCount, 0);  // the bit-position-2 slot was claimed fresh
    d.finishByte(0xB4, 3);

    // Spoil the learnt state: the third occurrence writes it anew.
    uint32_t n = d.bucketOf(0, 0b110);
    uint16_t check = uint16_t(d.map.contextHash(0) >> 16);
    for (int j = 0; j < 7; ++j) {
        if (d.map.bucket(n).checks[j] == check) d.map.bucket(n).slots[j].bytes[0] = 77;
    }
    d.beginByte({kH});
    ASSERT_TRUE(d.findSlotBytes(0, n, a));
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(d.runCount(0), 4);
}

TEST(HashedHistoryMap, RunCountsStepByTwoAndStopAt254Or255) {
    struct Expect {
        int coded;  // bytes that followed the context so far
        int count;
        int value;
    };
    // 140 times 'r', then 140 times 's'; runs are checked at the next boundary.
    const Expect expected[] = {{1, 2, 'r'},     {2, 4, 'r'},    {3, 6, 'r'},   {127, 254, 'r'},
                               {140, 254, 'r'}, {141, 1, 's'},  {142, 3, 's'}, {143, 5, 's'},
                               {268, 255, 's'}, {280, 255, 's'}};
    MapDriver d(1);
    const Expect* next = expected;
    for (int coded = 0; coded <= 280; ++coded) {
        d.beginByte({kH});
        if (next != std::end(expected) && next->coded == coded) {
            EXPECT_EQ(d.runCount(0), next->count) << coded;
            EXPECT_EQ(d.runByte(0), next->value) << coded;
            ++next;
        }
        d.finishByte(coded < 140 ? 'r' : 's');
    }
    EXPECT_EQ(next, std::end(expected));
}

TEST(HashedHistoryMap, RunInputIsStrongerForUnbrokenRuns) {
    struct Case {
        std::vector<int> bytes;  // followers of the context so far
        int input;               // run input at the next bit position 0
    };
    // 's' = 0111 0011 predicts a 0 first; 0x80 predicts a 1.
    for (const Case& c : {Case{{'s'}, -scaledLog(3) * 8}, Case{{'r', 's'}, -scaledLog(2) * 4},
                          Case{{0x80, 0x80}, scaledLog(5) * 8}}) {
        MapDriver d(1);
        for (int value : c.bytes) d.byte({kH}, value);
        d.beginByte({kH});
        EXPECT_EQ(d.input(0), c.input);
    }
}

TEST(HashedHistoryMap, FindSlotKeepsTheTwoRecentSlotsAndGivesUpTheWeakest) {
    struct Case {
        std::array<int, 7> priorities;
        int recency;
        uint16_t check;
        int slot;
        int recencyAfter;
        bool claimed;
    };
    const std::array<int, 7> mixed = {5, 3, 9, 3, 8, 1, 4};
    const std::array<int, 7> flat = {2, 2, 9, 9, 9, 9, 9};
    for (const Case& c : {
             Case{mixed, 0x15, 99, 3, 0xF3, true},  // 5 and 1 protected, 3 the weakest left
             Case{flat, 0x10, 99, 2, 0xF2, true},   // a tie goes to the lowest index
             Case{mixed, 0x15, 6, 5, 0x15, false},  // the newest slot: nothing changes
             Case{mixed, 0x15, 3, 2, 0x52, false},  // another match becomes the newest
         }) {
        LaggedXorGenerator random;
        HashedHistoryMap map(4096, 1, random);
        HistoryBucket& bucket = map.bucket(7);
        for (int j = 0; j < 7; ++j) {
            bucket.checks[j] = uint16_t(j + 1);
            for (int k = 0; k < 7; ++k) bucket.slots[j].bytes[k] = uint8_t(c.priorities[j]);
        }
        bucket.recency = uint8_t(c.recency);
        EXPECT_EQ(map.findSlot(7, c.check), HashedHistoryMap::slotOffset(7, c.slot));
        EXPECT_EQ(bucket.recency, c.recencyAfter);
        EXPECT_EQ(bucket.checks[c.slot], c.check);
        EXPECT_EQ(bucket.slots[c.slot].bytes[6], c.claimed ? 0 : c.priorities[c.slot]);
    }
}

TEST(HashedHistoryMap, FreshBucketGivesItsFirstNewContextSlotOne) {
    LaggedXorGenerator random;
    HashedHistoryMap map(4096, 1, random);
    EXPECT_EQ(map.findSlot(3, 0), HashedHistoryMap::slotOffset(3, 0));  // checksum 0 is found
    EXPECT_EQ(map.bucket(3).recency, 0);
    // Recency 0 protects slot 0 as both the newest and the one before.
    EXPECT_EQ(map.findSlot(3, 5), HashedHistoryMap::slotOffset(3, 1));
    EXPECT_EQ(map.bucket(3).recency, 0xF1);
}

TEST(HashedHistoryMap, ContextsAreClearedAfterTheLastBit) {
    MapDriver d(3);
    d.beginByte({1, 2, 3});
    EXPECT_EQ(d.map.contextsSet(), 3);
    d.bits('x', 1, 6);
    EXPECT_EQ(d.map.contextsSet(), 3);
    d.bits('x', 7, 7);
    EXPECT_EQ(d.map.contextsSet(), 0);
}

}  // namespace
}  // namespace zelko
