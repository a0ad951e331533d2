// Hashed context map, the specialised per-bit walk: one loop per kind of bit
// position, per-state and per-count figures read from small tables, inputs
// written straight into the mixer, and a slot search that compares the seven
// checksums of a bucket in one SSE2 step. Each context still learns, moves,
// searches, fills in and reads in the reference's order, so two contexts that
// share a slot see each other's changes exactly as there.
#include <emmintrin.h>

#include "model/primitives/hashed_history_map.h"
#include "model/primitives/logit_mixer.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {

namespace {

// The walk's three kinds of bit position: a new byte (bit 0), a new slot
// within the byte (bits 2 and 5), or a step inside the current slot.
enum WalkKind { kNewByte, kNewSlot, kInSlot };

struct WalkTables {
    int16_t runStrength[256];  // by run count: the reference's scaled strength
    uint8_t stateFlags[256];   // by state: 1 = no zeros seen, 2 = no ones seen

    WalkTables() {
        for (int count = 0; count < 256; ++count)
            runStrength[count] = int16_t(scaledLog(count + 1) * ((count & 1) ? 4 : 8));
        for (int s = 0; s < 256; ++s)
            stateFlags[s] = uint8_t((bitHistoryTable[s][2] == 0 ? 1 : 0) |
                                    (bitHistoryTable[s][3] == 0 ? 2 : 0));
    }
};

const WalkTables walkTables;

// The five inputs of a state's probability q (0..4095) and its flags,
// formed with masks: the flags vary from context to context, and branches
// on them would be mispredicted.
inline void writeHistoryInputs(int16_t* out, int q, int flags) {
    int t = logit(q) >> 2;
    int p = q >> 4;
    int noZeros = -(flags & 1);
    int noOnes = -(flags >> 1);
    out[0] = int16_t(t);
    out[1] = int16_t(2 * p - 255);
    out[2] = int16_t((t & noZeros) - (t & noOnes));
    out[3] = int16_t((p & noZeros) - ((255 - p) & noOnes));
    out[4] = int16_t((p & noOnes) - ((255 - p) & noZeros));
}

// The run input: the strength, signed by the bit the run byte predicts, when
// the run byte agrees with the bits so far; also formed without branches.
inline int runInput(int runByte, int strength, int c0, int agreeShift, int bitShift) {
    int agrees = -int(((runByte + 256) >> agreeShift) == c0);
    int negate = ((runByte >> bitShift) & 1) - 1;
    return ((strength ^ negate) - negate) & agrees;
}

// findSlot with the checksum comparison done on all seven at once; the
// replacement path is the reference's.
inline uint32_t findSlotFast(HistoryBucket& bucket, uint32_t n, uint16_t k) {
    __m128i head = _mm_load_si128(reinterpret_cast<const __m128i*>(&bucket));
    // Two mask bits per 16-bit lane; lane 7 (recency and slot 0's first byte)
    // is not a checksum.
    uint32_t hits =
        uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(head, _mm_set1_epi16(int16_t(k))))) & 0x3fffu;
    int recency = bucket.recency;
    int newest = recency & 15;
    if (hits != 0) {
        if (hits & (1u << (2 * newest))) return HashedHistoryMap::slotOffset(n, newest);
        int j = __builtin_ctz(hits) >> 1;
        bucket.recency = uint8_t((recency << 4) | j);
        return HashedHistoryMap::slotOffset(n, j);
    }
    return HashedHistoryMap::claimWeakestSlot(bucket, n, k);
}

}  // namespace

template <int Kind>
int HashedHistoryMap::walk(LogitMixer& mixer, int c0, int b, int c1, int y) {
    const int contexts = contextsSet_;
    uint8_t* const bytes = bytes_;
    HistoryBucket* const buckets = buckets_.data();
    const uint32_t mask = bucketMask_;
    uint32_t* const statePointer = statePointer_.data();
    uint32_t* const slotStart = slotStart_.data();
    uint32_t* const runPointer = runPointer_.data();
    const uint32_t* const contextHash = contextHash_.data();
    HistoryProbabilityTable* const tables = tables_.get();
    int16_t* out = mixer.claimInputs(6 * contexts);

    // Within a slot the next state is one of its bytes 1..2 or 3..6.
    const uint32_t inSlotStep = (b == 4 || b == 7) ? 3 + uint32_t(c0 & 3) : 1 + uint32_t(c0 & 1);
    const bool prefetchNext = Kind == kInSlot && (b == 1 || b == 4);
    const int agreeShift = 8 - b;
    const int bitShift = 7 - b;
    int known = 0;

    for (int i = 0; i < contexts; ++i) {
        uint32_t state = statePointer[i];
        if (state != kNone) bytes[state] = uint8_t(advanceHistory(bytes[state], y));

        uint32_t run = runPointer[i];
        if (Kind == kInSlot) {
            // A context never completed before keeps no histories for bits 2..7.
            int runCount = bytes[run];
            if (b >= 2 && runCount == 0) {
                state = kNone;
            } else {
                state = slotStart[i] + inSlotStep;
                // The probe one bit ahead: its partial byte is 2 c0 or 2 c0 + 1.
                if (prefetchNext && runCount != 0) {
                    prefetchBucket(contextHash[i] + 2 * uint32_t(c0));
                    prefetchBucket(contextHash[i] + 2 * uint32_t(c0) + 1);
                }
            }
        } else if (Kind == kNewSlot && bytes[run] == 0) {
            state = kNone;
        } else {
            uint32_t hash = contextHash[i];
            uint16_t check = uint16_t(hash >> 16);
            uint32_t n = (hash + uint32_t(c0)) & mask;
            state = findSlotFast(buckets[n], n, check);
            slotStart[i] = state;
            if (Kind == kNewByte) {
                if (bytes[state + 3] == 2) {
                    fillInPendingHistories(hash, check, bytes[state + 4]);
                    bytes[state + 6] = 0;
                }
                updateRun(run, c1);
                run = runPointer[i] = state + 3;
            }
        }
        statePointer[i] = state;

        int runCount = bytes[run];
        int runByte = bytes[run + 1];
        out[0] = int16_t(runInput(runByte, walkTables.runStrength[runCount], c0, agreeShift, bitShift));

        int s = state == kNone ? 0 : bytes[state];
        int q = tables[i].adaptAndRead(y, s) >> 4;
        writeHistoryInputs(out + 1, q, walkTables.stateFlags[s]);
        known += s > 0;
        out += 6;
    }
    if (b == 7) contextsSet_ = 0;
    return known;
}

int HashedHistoryMap::predictBitFast(LogitMixer& mixer, int c0, int b, int c1, int y) {
    if (b == 0) return walk<kNewByte>(mixer, c0, b, c1, y);
    if (b == 2 || b == 5) return walk<kNewSlot>(mixer, c0, b, c1, y);
    return walk<kInSlot>(mixer, c0, b, c1, y);
}

}  // namespace zelko
