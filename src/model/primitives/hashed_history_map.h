// Hashed context map: bit histories of hashed contexts in 64-byte buckets of
// seven slots, with a byte run per context, turned into six mixer inputs each.
#pragma once

#include <cstdint>
#include <memory>

#include "model/primitives/aligned_array.h"
#include "model/primitives/bit_history.h"
#include "model/primitives/cache_prefetch.h"
#include "model/primitives/pending_draws.h"

namespace zelko {

class LogitMixer;

// Where maps whose inputs are formed elsewhere leave, per bit, what forming
// needs: per map a record of its first input's number (2 bytes, low first),
// its number among the deferring maps, its context count, then per context
// the state, run count and run byte. next moves past each record.
struct DeferredInputs {
    uint8_t* next = nullptr;
};

// Found at bit position 0, 2 or 5, a slot serves three bit positions: byte 0
// holds the first state (and is the slot's priority), bytes 1..2 the second,
// bytes 3..6 the third; a bit-position-0 slot keeps its run count in byte 3
// and its run byte in byte 4 instead.
struct HistorySlot {
    uint8_t bytes[7];
};

struct HistoryBucket {
    uint16_t checks[7];  // checksum of the context owning each slot
    uint8_t recency;     // low half: slot used last; high half: the one before
    HistorySlot slots[7];
};
static_assert(sizeof(HistoryBucket) == 64, "a bucket is one cache line");

// On lines of its own, as are its per-context arrays: maps on different
// model lanes share none.
class alignas(64) HashedHistoryMap {
  public:
    // References into the bucket storage are byte offsets; this one is none.
    static constexpr uint32_t kNone = 0xffffffffu;

    // tableBytes is a power of two, at least 64; contexts is fixed. The
    // histories' top states draw from random, the coding session's source.
    HashedHistoryMap(int32_t tableBytes, int contexts, LaggedXorGenerator& random,
                     Paging paging = Paging::Huge);

    // Registers one of the byte's contexts; called exactly `contexts` times
    // at bit position 0, before predictBit.
    void setContext(uint32_t h);

    // The stored hash of context h registered as the i-th of its byte.
    static uint32_t scrambledHash(uint32_t h, uint32_t i) {
        uint32_t x = h * 123456791u + i;
        x = (x << 16) | (x >> 16);
        return x * 987654323u + i;
    }

    // Starts loading the bucket that context h, registered i-th, probes
    // first: for a byte that may come next. Only timing depends on it.
    void prefetchFirstProbe(uint32_t h, uint32_t i) const {
        prefetchBucket(scrambledHash(h, i) + 1);
    }

    // Learns bit y into every registered context, moves to the histories of
    // the next bit and adds six inputs per context. Returns how many contexts
    // have a non-zero state.
    int predictBit(LogitMixer& mixer, int c0, int b, int c1, int y) {
        if (deferred_ != nullptr || pending_ != nullptr)
            return predictBitApart(mixer, c0, b, c1, y);
#ifdef ZELKO_PLAIN
        return predictBitReference(mixer, c0, b, c1, y);
#else
        return predictBitFast(mixer, c0, b, c1, y);
#endif
    }

    // predictBit written plainly, every choice made per context: the
    // reference the specialised walk must match, and the plain build's form.
    int predictBitReference(LogitMixer& mixer, int c0, int b, int c1, int y);

    // The same walk with the choices that depend only on the bit position
    // made once per call, the inputs written straight into the mixer and the
    // slot search comparing all checksums at once. Same memory effects, in the
    // same order, as the reference.
    int predictBitFast(LogitMixer& mixer, int c0, int b, int c1, int y);

    // From now on predictBit leaves the six inputs of each context for
    // formInputs (the map's number `id` among the deferring maps): it claims
    // them in the mixer and writes a record to sink. The map's own
    // probability tables then rest, and formInputs needs tables of its own.
    void deferInputs(DeferredInputs* sink, int id) {
        deferred_ = sink;
        deferredId_ = id;
    }

    // Forms the inputs of one record as predictBit would have, after bit y
    // with partial byte c0 at bit position b, learning in tables (one per
    // context, as fresh as the map's at the start); returns the record's end.
    static const uint8_t* formInputs(int16_t* mixerInputs, const uint8_t* record,
                                     HistoryProbabilityTable* tables, int c0, int b, int y);

    // For a map on a model lane of its own: its draws come from random, a
    // lane's copy of the session's source, from now on.
    void drawFrom(LaggedXorGenerator& random) { random_ = &random; }
    // For a map on a lane whose draws' places are not known as it runs (a
    // deferring one ahead of others, or one beside another lane): promotions
    // are written provisionally and noted in pending instead of drawn, and
    // every bucket is guarded before it is touched.
    void notePromotions(PendingDraws* pending) { pending_ = pending; }

    // Offset of byte 0 of the slot with checksum k in bucket n, claiming the
    // weakest slot that was not among the two used last when k is absent.
    uint32_t findSlot(uint32_t n, uint16_t k);
    // findSlot's claim when k is absent from bucket n.
    static uint32_t claimWeakestSlot(HistoryBucket& bucket, uint32_t n, uint16_t k);

    HistoryBucket& bucket(uint32_t n) { return buckets_[n]; }
    uint8_t& byteAt(uint32_t offset) { return bytes_[offset]; }
    static uint32_t slotOffset(uint32_t n, int j) { return n * 64 + 15 + 7 * uint32_t(j); }
    uint32_t bucketCount() const { return bucketMask_ + 1; }
    int contextCount() const { return contextCount_; }
    int contextsSet() const { return contextsSet_; }
    uint32_t contextHash(int i) const { return contextHash_[i]; }
    uint32_t statePointer(int i) const { return statePointer_[i]; }
    uint32_t runPointer(int i) const { return runPointer_[i]; }

    // Starts loading bucket n into the cache ahead of its probe; the plain
    // build leaves it out. Only timing depends on it.
    void prefetchBucket(uint32_t n) const { prefetchLine(&buckets_[n & bucketMask_]); }

  private:
    template <int B, bool Defer, bool Noting>
    int walk(LogitMixer& mixer, int c0, int c1, int y);
    int predictBitApart(LogitMixer& mixer, int c0, int b, int c1, int y);
    void prefetchNextProbes(int c0, int b) const;
    void moveStatePointer(int i, int c0, int b, int c1);
    void fillInPendingHistories(uint32_t hash, uint16_t check, int runByte);
    // Records that byte c1 followed the context whose run sits at runOffset.
    void updateRun(uint32_t runOffset, int c1) {
        uint8_t& count = bytes_[runOffset];
        uint8_t& runByte = bytes_[runOffset + 1];
        if (count == 0) {
            count = 2;
            runByte = uint8_t(c1);
        } else if (runByte != c1) {
            count = 1;
            runByte = uint8_t(c1);
        } else if (count < 254) {
            count += 2;
        }
    }

    int32_t contextCount_;
    LaggedXorGenerator* random_;
    AlignedArray<HistoryBucket, 64> buckets_;
    AlignedArray<uint32_t, 64> statePointer_;
    AlignedArray<uint32_t, 64> slotStart_;
    AlignedArray<uint32_t, 64> contextHash_;
    AlignedArray<uint32_t, 64> runPointer_;
    std::unique_ptr<HistoryProbabilityTable[]> tables_;
    int32_t contextsSet_ = 0;
    uint32_t bucketMask_;
    uint8_t* bytes_;
    DeferredInputs* deferred_ = nullptr;
    int32_t deferredId_ = 0;
    PendingDraws* pending_ = nullptr;
};

}  // namespace zelko
