// Hashed context map, the specialised per-bit walk: one loop instantiated per
// bit position, per-state and per-count figures read from small tables,
// inputs formed without branches and written straight into the mixer, and a
// slot search that compares the seven checksums of a bucket in one SSE2 step
// (one by one where there is no SSE2). Each context still learns, moves,
// searches, fills in and reads in the plain walk's order, so two contexts that
// share a slot see each other's changes exactly as there.
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>
#include <type_traits>

#include "model/primitives/hashed_history_map.h"
#include "model/primitives/logit_mixer.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {

namespace {

struct WalkTables {
    uint8_t nextState[2][256];  // by bit, then state: the transition, before settling
    int16_t runStrength[256];   // by run count: the reference's scaled strength
    uint8_t stateFlags[256];    // by state: 1 = no zeros seen, 2 = no ones seen

    WalkTables() {
        for (int s = 0; s < 256; ++s) {
            nextState[0][s] = bitHistoryTable[s][0];
            nextState[1][s] = bitHistoryTable[s][1];
            stateFlags[s] = uint8_t((bitHistoryTable[s][2] == 0 ? 1 : 0) |
                                    (bitHistoryTable[s][3] == 0 ? 2 : 0));
        }
        for (int count = 0; count < 256; ++count)
            runStrength[count] = int16_t(scaledLog(count + 1) * ((count & 1) ? 4 : 8));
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
template <int B>
inline int runInput(int runByte, int strength, int c0) {
    int agrees = -int(((runByte + 256) >> (8 - B)) == c0);
    int negate = ((runByte >> (7 - B)) & 1) - 1;
    return ((strength ^ negate) - negate) & agrees;
}

// claimWeakestSlot without branches on the slots' priorities: each eligible
// slot's key is its priority times 8 plus its index, so the smallest key
// names the first of the weakest slots, as the reference's search does.
inline uint32_t claimWeakestSlotFast(HistoryBucket& bucket, uint32_t n, uint16_t k) {
    int newest = bucket.recency & 15;
    int older = bucket.recency >> 4;
    int best = 0x7fffffff;
    for (int j = 0; j < 7; ++j) {
        int key = (j == newest || j == older) ? 0x7fffffff : bucket.slots[j].bytes[0] * 8 + j;
        best = key < best ? key : best;
    }
    // Seven slots and at most two excluded: some key is always eligible.
    int victim = best & 7;
    bucket.recency = uint8_t(240 | victim);
    bucket.checks[victim] = k;
    std::memset(bucket.slots[victim].bytes, 0, sizeof(HistorySlot));
    return HashedHistoryMap::slotOffset(n, victim);
}

// Bit 2 j set for each slot j whose checksum is k.
inline uint32_t checksumHits(const HistoryBucket& bucket, uint16_t k) {
#ifdef __SSE2__
    __m128i head = _mm_load_si128(reinterpret_cast<const __m128i*>(&bucket));
    // Two mask bits per 16-bit lane; lane 7 (recency and slot 0's first byte)
    // is not a checksum.
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(head, _mm_set1_epi16(int16_t(k))))) & 0x3fffu;
#else
    uint32_t hits = 0;
    for (int j = 0; j < 7; ++j) hits |= uint32_t(bucket.checks[j] == k) << (2 * j);
    return hits;
#endif
}

// findSlot with the checksum comparison done on all seven at once; the
// replacement path is the reference's, guarded when Noting.
template <bool Noting>
inline uint32_t findSlotFast(HistoryBucket& bucket, uint32_t n, uint16_t k, PendingDraws* pending) {
    uint32_t hits = checksumHits(bucket, k);
    int recency = bucket.recency;
    int newest = recency & 15;
    if (hits != 0) {
        if (hits & (1u << (2 * newest))) return HashedHistoryMap::slotOffset(n, newest);
        int j = __builtin_ctz(hits) >> 1;
        bucket.recency = uint8_t((recency << 4) | j);
        return HashedHistoryMap::slotOffset(n, j);
    }
    if (Noting) pending->guardBucket(&bucket);
    return claimWeakestSlotFast(bucket, n, k);
}

}  // namespace

// B is the bit position: bit 0 starts a byte, bits 2 and 5 move to a new
// slot, the others step inside the current one. As a constant it turns every
// choice and shift that depends on it into straight code.
//
// Noting (a map on a lane whose draws wait for another's) writes promotions
// unsettled and notes them, and guards each bucket before touching it, so
// that no unsettled byte is ever read, claimed or filled in.
template <int B, bool Defer, bool Noting>
int HashedHistoryMap::walk(LogitMixer& mixer, int c0, int c1, int y) {
    constexpr bool kNewByte = B == 0;
    constexpr bool kNewSlot = B == 2 || B == 5;
    const int contexts = contextsSet_;
    uint8_t* const bytes = bytes_;
    HistoryBucket* const buckets = buckets_.data();
    const uint32_t mask = bucketMask_;
    uint32_t* const statePointer = statePointer_.data();
    uint32_t* const slotStart = slotStart_.data();
    uint32_t* const runPointer = runPointer_.data();
    const uint32_t* const contextHash = contextHash_.data();
    HistoryProbabilityTable* const tables = tables_.get();
    const uint8_t* const nextState = walkTables.nextState[y];
    LaggedXorGenerator& random = *random_;
    PendingDraws* const pending = pending_;
    uint8_t* raw = nullptr;
    if (Defer) {
        raw = deferred_->next;
        uint32_t first = uint32_t(mixer.inputCount());
        raw[0] = uint8_t(first);
        raw[1] = uint8_t(first >> 8);
        raw[2] = uint8_t(deferredId_);
        raw[3] = uint8_t(contexts);
        raw += 4;
        deferred_->next = raw + 3 * contexts;
    }
    int16_t* out = mixer.claimInputs(6 * contexts);

    // Within a slot the next state is one of its bytes 1..2 or 3..6.
    const uint32_t inSlotStep = (B == 4 || B == 7) ? 3 + uint32_t(c0 & 3) : 1 + uint32_t(c0 & 1);
    int known = 0;

    for (int i = 0; i < contexts; ++i) {
        uint32_t state = statePointer[i];
        // Noting: whether the next state, where it lies in the slot of this
        // one, needs a guard of its own: not where this slot's line held no
        // note and this step notes none (settling in between only removes).
        bool guardNext = kNewByte || kNewSlot || state == kNone;
        if (Noting && state != kNone) {
            if (!pending->lineClear(bytes + state)) {
                pending->guardByte(bytes + state);
                guardNext = true;
            }
            int next = nextState[bytes[state]];
            bytes[state] = uint8_t(next);
            if (next >= 204) {
                pending->note(bytes + state);
                guardNext = true;
            }
        } else if (state != kNone) {
            bytes[state] = uint8_t(settleTopState(nextState[bytes[state]], random));
        }

        // The run's two bytes share a line.
        uint32_t run = runPointer[i];
        if (Noting && !pending->lineClear(bytes + run)) {
            pending->guardByte(bytes + run);
            pending->guardByte(bytes + run + 1);
        }
        if (!kNewByte && !kNewSlot) {
            // A context never completed before keeps no histories for bits 2..7.
            int runCount = bytes[run];
            if (B >= 2 && runCount == 0) {
                state = kNone;
            } else {
                state = slotStart[i] + inSlotStep;
                // The probe one bit ahead: its partial byte is 2 c0 or 2 c0 + 1.
                if ((B == 1 || B == 4) && runCount != 0) {
                    prefetchBucket(contextHash[i] + 2 * uint32_t(c0));
                    prefetchBucket(contextHash[i] + 2 * uint32_t(c0) + 1);
                }
            }
        } else if (kNewSlot && bytes[run] == 0) {
            state = kNone;
        } else {
            uint32_t hash = contextHash[i];
            uint16_t check = uint16_t(hash >> 16);
            uint32_t n = (hash + uint32_t(c0)) & mask;
            state = findSlotFast<Noting>(buckets[n], n, check, pending);
            slotStart[i] = state;
            if (kNewByte) {
                if (Noting) {
                    for (int k = 3; k <= 6; ++k) pending->guardByte(bytes + state + k);
                }
                if (bytes[state + 3] == 2) {
                    fillInPendingHistories(hash, check, bytes[state + 4]);
                    bytes[state + 6] = 0;
                }
                updateRun(run, c1);
                run = runPointer[i] = state + 3;
            }
        }
        statePointer[i] = state;
        if (Noting && state != kNone && guardNext) pending->guardByte(bytes + state);

        int runCount = bytes[run];
        int runByte = bytes[run + 1];
        int s = state == kNone ? 0 : bytes[state];
        if (Defer) {
            raw[0] = uint8_t(s);
            raw[1] = uint8_t(runCount);
            raw[2] = uint8_t(runByte);
            raw += 3;
        } else {
            out[0] = int16_t(runInput<B>(runByte, walkTables.runStrength[runCount], c0));
            int q = tables[i].adaptAndRead(y, s) >> 4;
            writeHistoryInputs(out + 1, q, walkTables.stateFlags[s]);
            out += 6;
        }
        known += s > 0;
    }
    if (B == 7) contextsSet_ = 0;
    return known;
}

namespace {

// Calls f with the bit position b (0..7) as a compile-time constant. f is
// taken by reference: where the call is not inlined (the noting walk), a
// copy of the capturing lambda was read back with 16-byte loads over the
// 8-byte stores that built it, which cannot forward, so the walk first
// waited for all of the caller's stores to drain.
template <class F>
auto onBitPosition(int b, F&& f) {
    switch (b) {
        case 0:
            return f(std::integral_constant<int, 0>());
        case 1:
            return f(std::integral_constant<int, 1>());
        case 2:
            return f(std::integral_constant<int, 2>());
        case 3:
            return f(std::integral_constant<int, 3>());
        case 4:
            return f(std::integral_constant<int, 4>());
        case 5:
            return f(std::integral_constant<int, 5>());
        case 6:
            return f(std::integral_constant<int, 6>());
        default:
            return f(std::integral_constant<int, 7>());
    }
}

template <int B>
const uint8_t* formRecord(int16_t* inputs, const uint8_t* record, HistoryProbabilityTable* tables,
                          int c0, int y) {
    int16_t* out = inputs + (record[0] | (record[1] << 8));
    int contexts = record[3];
    const uint8_t* raw = record + 4;
    for (int i = 0; i < contexts; ++i, raw += 3, out += 6) {
        int s = raw[0];
        out[0] = int16_t(runInput<B>(raw[2], walkTables.runStrength[raw[1]], c0));
        int q = tables[i].adaptAndRead(y, s) >> 4;
        writeHistoryInputs(out + 1, q, walkTables.stateFlags[s]);
    }
    return raw;
}

}  // namespace

int HashedHistoryMap::predictBitFast(LogitMixer& mixer, int c0, int b, int c1, int y) {
    return onBitPosition(
        b, [&](auto B) { return walk<decltype(B)::value, false, false>(mixer, c0, c1, y); });
}

// The deferring and the noting walks are the specialised ones in both
// builds: what they record or add is the reference walk's, as the tests check.
int HashedHistoryMap::predictBitApart(LogitMixer& mixer, int c0, int b, int c1, int y) {
    if (deferred_ == nullptr) {
        return onBitPosition(
            b, [&](auto B) { return walk<decltype(B)::value, false, true>(mixer, c0, c1, y); });
    }
    if (pending_ != nullptr) {
        return onBitPosition(
            b, [&](auto B) { return walk<decltype(B)::value, true, true>(mixer, c0, c1, y); });
    }
    return onBitPosition(
        b, [&](auto B) { return walk<decltype(B)::value, true, false>(mixer, c0, c1, y); });
}

const uint8_t* HashedHistoryMap::formInputs(int16_t* mixerInputs, const uint8_t* record,
                                            HistoryProbabilityTable* tables, int c0, int b, int y) {
    return onBitPosition(b, [&](auto B) {
        return formRecord<decltype(B)::value>(mixerInputs, record, tables, c0, y);
    });
}

}  // namespace zelko
