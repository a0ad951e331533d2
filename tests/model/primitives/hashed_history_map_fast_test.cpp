// The specialised walk of the hashed context map, the walk that leaves its
// inputs to be formed later, and the walks on a model lane whose draws wait
// for others' (promotions noted and settled later, the inputs deferred or
// formed in place), against the reference: the same
// inputs, counts, table bytes and random draws on streams that exercise
// replacement, fill-in, long runs, promotions to the top states and two
// contexts sharing one slot.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "model/primitives/aligned_array.h"
#include "model/primitives/hashed_history_map.h"
#include "model/primitives/lagged_xor_generator.h"
#include "model/primitives/logit_mixer.h"

namespace zelko {
namespace {

// Everything one run leaves behind: per call the count and the inputs, then
// the map's bytes and the generator's next draws.
struct Trace {
    std::vector<int> counts;
    std::vector<int16_t> inputs;
    std::vector<uint8_t> table;
    std::vector<uint32_t> draws;
};

using Walk = int (HashedHistoryMap::*)(LogitMixer&, int, int, int, int);

// The draws that lanes after the map make at bit t, after the map's own.
int laterDraws(size_t t) { return int((t * 7 + 3) % 5); }

// Stands for the lanes after a noting map: settles its notes in the one
// order of draws, the map's of a bit first, then laterDraws of them. With a
// lag seed it also settles at random moments between bits, as a lane does
// when the others' counts come in; without, only when the map asks.
class LaterLanes : public PendingDraws::Settler {
  public:
    explicit LaterLanes(uint32_t lagSeed) : lag_(lagSeed), lagging_(lagSeed != 0) {}
    PendingDraws pending{*this};
    LaggedXorGenerator random;

    void endBit() {
        noted_.push_back(pending.written() - bitStart_);
        bitStart_ = pending.written();
        if (lagging_) settleDownTo(uint32_t(lag_() % 64));
    }
    void settleDownTo(uint32_t count) override {
        while (pending.size() > count) step();
    }
    // Everything settled, and the draws of every bit passed.
    void finish() {
        settleDownTo(0);
        while (bit_ < noted_.size()) step();
    }

  private:
    void step() {
        if (bit_ == noted_.size() || inBit_ < noted_[bit_]) {
            pending.settleOldest(1, random);
            ++inBit_;
            return;
        }
        for (int k = 0; k < laterDraws(bit_); ++k) random.next();
        ++bit_;
        inBit_ = 0;
    }

    std::mt19937 lag_;
    bool lagging_;
    std::vector<uint32_t> noted_;
    uint32_t bitStart_ = 0;
    size_t bit_ = 0;
    uint32_t inBit_ = 0;
};

// Codes the bytes with one hash list per byte through the given walk, or,
// with walk nullptr, through the deferring walk and formInputs after it.
// With lanes the map shares the draws with later lanes (laterDraws after
// each bit); a noting map then runs ahead of them, settled by lanes.
Trace run(Walk walk, int32_t tableBytes, const std::vector<std::vector<uint32_t>>& hashes,
          const std::vector<uint8_t>& bytes, bool withLanes = false, LaterLanes* lanes = nullptr) {
    LaggedXorGenerator ownRandom;
    LaggedXorGenerator& random = lanes != nullptr ? lanes->random : ownRandom;
    const int contexts = int(hashes[0].size());
    HashedHistoryMap map(tableBytes, contexts, random);
    if (lanes != nullptr) map.notePromotions(&lanes->pending);
    LogitMixer mixer(contexts * 6, 1, 1, 0);
    DeferredInputs sink;
    std::vector<uint8_t> record(4 + 3 * contexts);
    std::unique_ptr<HistoryProbabilityTable[]> tables;
    AlignedArray<int16_t, 16> inputs(contexts * 6);
    if (walk == nullptr) {
        map.deferInputs(&sink, 0);
        tables = std::make_unique<HistoryProbabilityTable[]>(contexts);
        mixer.useInputs(inputs.data(), 0);
    }
    Trace trace;
    int lastByte = 0;
    int lastBit = 0;
    for (size_t k = 0; k < bytes.size(); ++k) {
        for (uint32_t h : hashes[k]) map.setContext(h);
        for (int b = 0; b < 8; ++b) {
            int c0 = (bytes[k] | 256) >> (8 - b);
            if (walk != nullptr) {
                trace.counts.push_back((map.*walk)(mixer, c0, b, lastByte, lastBit));
            } else {
                sink.next = record.data();
                trace.counts.push_back(map.predictBit(mixer, c0, b, lastByte, lastBit));
                const uint8_t* end = HashedHistoryMap::formInputs(inputs.data(), record.data(),
                                                                  tables.get(), c0, b, lastBit);
                EXPECT_EQ(end, sink.next);
            }
            for (int i = 0; i < mixer.inputCount(); ++i)
                trace.inputs.push_back(int16_t(mixer.input(i)));
            mixer.discardInputs();
            lastBit = (bytes[k] >> (7 - b)) & 1;
            if (lanes != nullptr) {
                lanes->endBit();
            } else if (withLanes) {
                for (int n = 0; n < laterDraws(trace.counts.size() - 1); ++n) random.next();
            }
        }
        lastByte = bytes[k];
    }
    if (lanes != nullptr) lanes->finish();
    trace.table.resize(tableBytes);
    std::memcpy(trace.table.data(), &map.bucket(0), size_t(tableBytes));
    for (int i = 0; i < 64; ++i) trace.draws.push_back(random.next());
    return trace;
}

void expectSameWalks(int32_t tableBytes, const std::vector<std::vector<uint32_t>>& hashes,
                     const std::vector<uint8_t>& bytes) {
    Trace reference = run(&HashedHistoryMap::predictBitReference, tableBytes, hashes, bytes);
    Trace fast = run(&HashedHistoryMap::predictBitFast, tableBytes, hashes, bytes);
    ASSERT_EQ(fast.counts, reference.counts);
    ASSERT_EQ(fast.inputs, reference.inputs);
    ASSERT_EQ(fast.table, reference.table);
    EXPECT_EQ(fast.draws, reference.draws);
    Trace deferred = run(nullptr, tableBytes, hashes, bytes);
    ASSERT_EQ(deferred.counts, reference.counts);
    ASSERT_EQ(deferred.inputs, reference.inputs);
    ASSERT_EQ(deferred.table, reference.table);
    EXPECT_EQ(deferred.draws, reference.draws);

    // Ahead of later lanes: settled only when the map asks, and at every lag.
    Trace shared = run(&HashedHistoryMap::predictBitReference, tableBytes, hashes, bytes, true);
    for (uint32_t lagSeed : {0u, 1u, 2u}) {
        SCOPED_TRACE(lagSeed);
        LaterLanes lanes(lagSeed);
        Trace noting = run(nullptr, tableBytes, hashes, bytes, true, &lanes);
        ASSERT_EQ(noting.counts, shared.counts);
        ASSERT_EQ(noting.inputs, shared.inputs);
        ASSERT_EQ(noting.table, shared.table);
        EXPECT_EQ(noting.draws, shared.draws);
        // Noting without deferring: the inputs formed in place.
        LaterLanes inPlaceLanes(lagSeed);
        Trace inPlace =
            run(&HashedHistoryMap::predictBit, tableBytes, hashes, bytes, true, &inPlaceLanes);
        ASSERT_EQ(inPlace.counts, shared.counts);
        ASSERT_EQ(inPlace.inputs, shared.inputs);
        ASSERT_EQ(inPlace.table, shared.table);
        EXPECT_EQ(inPlace.draws, shared.draws);
    }
}

// A stream whose contexts are hashes of the last one to three bytes, drawn
// from a small alphabet with long repeats, so that contexts recur, runs grow,
// pending histories get filled in and crowded buckets give up slots.
void makeStream(uint32_t seed, int length, int contexts, int alphabet,
                std::vector<std::vector<uint32_t>>& hashes, std::vector<uint8_t>& bytes) {
    std::mt19937 random(seed);
    uint32_t history = 0;
    int current = 'a';
    for (int k = 0; k < length; ++k) {
        if (random() % 4 == 0) current = 'a' + int(random() % uint32_t(alphabet));
        std::vector<uint32_t> h;
        for (int i = 0; i < contexts; ++i) {
            uint32_t order = uint32_t(i % 3 + 1) * 8;
            h.push_back((history & ((1u << order) - 1)) * 31u + uint32_t(i % 5));
        }
        hashes.push_back(h);
        bytes.push_back(uint8_t(current));
        history = (history << 8) | uint32_t(current);
    }
}

TEST(HashedHistoryMapFast, MatchesTheReferenceOnCrowdedAndRoomyTables) {
    const struct {
        uint32_t seed;
        int32_t tableBytes;
        int contexts;
        int alphabet;
    } cases[] = {
        {1, 64, 9, 3},      // one bucket: every probe competes for seven slots
        {2, 1024, 12, 4},   // sixteen buckets: frequent replacement
        {3, 65536, 25, 6},  // room enough for long-lived histories
        {4, 4096, 5, 2},    // two letters: long runs and top states
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        std::vector<std::vector<uint32_t>> hashes;
        std::vector<uint8_t> bytes;
        makeStream(c.seed, 3000, c.contexts, c.alphabet, hashes, bytes);
        expectSameWalks(c.tableBytes, hashes, bytes);
    }
}

TEST(HashedHistoryMapFast, MatchesTheReferenceOnARepeatedByte) {
    // One context seen thousands of times with the same byte climbs into the
    // top states, whose moves depend on random draws.
    std::vector<std::vector<uint32_t>> hashes(4000, std::vector<uint32_t>{7u, 7u});
    std::vector<uint8_t> bytes(4000, 'z');
    bytes[2000] = 'y';
    expectSameWalks(4096, hashes, bytes);
}

TEST(HashedHistoryMapFast, MatchesTheReferenceWhenTwoContextsShareASlot) {
    // Context 1's hash is chosen so that its checksum equals context 0's; in
    // a one-bucket table both then find the same slots and update them in turn.
    const uint32_t first = 0x1234u;
    const uint32_t firstCheck = HashedHistoryMap::scrambledHash(first, 0) >> 16;
    uint32_t second = 0;
    while ((HashedHistoryMap::scrambledHash(second, 1) >> 16) != firstCheck) ++second;
    {
        LaggedXorGenerator random;
        HashedHistoryMap probe(64, 2, random);
        probe.setContext(first);
        probe.setContext(second);
        ASSERT_EQ(probe.contextHash(0) >> 16, probe.contextHash(1) >> 16);
    }
    std::vector<std::vector<uint32_t>> hashes(600, std::vector<uint32_t>{first, second});
    std::vector<uint8_t> bytes;
    std::mt19937 random(5);
    // Bytes that differ in their last bits, so the slot one context uses for
    // bits 0..1 also holds the other's histories of bits 5..7.
    for (int k = 0; k < 600; ++k) bytes.push_back(uint8_t(random() % 8 * 37));
    expectSameWalks(64, hashes, bytes);
}

}  // namespace
}  // namespace zelko
