// Hashed context map: slot search and replacement, the per-bit walk through a
// slot's histories, the pending-history fill-in and the byte runs.
#include "model/primitives/hashed_history_map.h"

#include <cstring>

#include "model/primitives/byte_run_table.h"
#include "model/primitives/logit_mixer.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {

HashedHistoryMap::HashedHistoryMap(int32_t tableBytes, int contexts, LaggedXorGenerator& random,
                                   Paging paging)
    : contextCount_(contexts),
      random_(&random),
      buckets_(tableBytes / 64, paging),
      statePointer_(contexts),
      slotStart_(contexts),
      contextHash_(contexts),
      runPointer_(contexts),
      tables_(new HistoryProbabilityTable[contexts]),
      bucketMask_(uint32_t(tableBytes / 64) - 1),
      bytes_(reinterpret_cast<uint8_t*>(buckets_.data())) {
    // Every context starts on byte 0 of slot 0 of bucket 0: real references,
    // advanced and updated at the first byte boundary like any other.
    for (int i = 0; i < contexts; ++i) {
        statePointer_[i] = slotStart_[i] = slotOffset(0, 0);
        runPointer_[i] = slotOffset(0, 0) + 3;
    }
}

void HashedHistoryMap::setContext(uint32_t h) {
    uint32_t i = uint32_t(contextsSet_++);
    contextHash_[i] = scrambledHash(h, i);
    // Its bit-position-0 probe comes with the partial byte 1.
    prefetchBucket(contextHash_[i] + 1);
}

// One bit before a probe at bit position 2 or 5 its partial byte is one of
// 2 c0 and 2 c0 + 1: two neighbouring buckets. A context never completed
// before probes nothing there.
void HashedHistoryMap::prefetchNextProbes(int c0, int b) const {
    if (b != 1 && b != 4) return;
    for (int i = 0; i < contextsSet_; ++i) {
        if (bytes_[runPointer_[i]] == 0) continue;
        uint32_t next = contextHash_[i] + 2 * uint32_t(c0);
        prefetchBucket(next);
        prefetchBucket(next + 1);
    }
}

uint32_t HashedHistoryMap::findSlot(uint32_t n, uint16_t k) {
    HistoryBucket& bucket = buckets_[n];
    int recency = bucket.recency;
    int newest = recency & 15;
    if (bucket.checks[newest] == k) return slotOffset(n, newest);
    for (int j = 0; j < 7; ++j) {
        if (bucket.checks[j] == k) {
            bucket.recency = uint8_t((recency << 4) | j);
            return slotOffset(n, j);
        }
    }
    return claimWeakestSlot(bucket, n, k);
}

uint32_t HashedHistoryMap::claimWeakestSlot(HistoryBucket& bucket, uint32_t n, uint16_t k) {
    int newest = bucket.recency & 15;
    int older = bucket.recency >> 4;
    int victim = 0;
    int best = 65535;
    for (int j = 0; j < 7; ++j) {
        if (j != newest && j != older && bucket.slots[j].bytes[0] < best) {
            victim = j;
            best = bucket.slots[j].bytes[0];
        }
    }
    bucket.recency = uint8_t(240 | victim);
    bucket.checks[victim] = k;
    std::memset(bucket.slots[victim].bytes, 0, sizeof(HistorySlot));
    return slotOffset(n, victim);
}

// Writes bits 2..7 of the byte that followed the context's only completion
// into its bit-position-2 and bit-position-5 slots, as single-bit histories.
void HashedHistoryMap::fillInPendingHistories(uint32_t hash, uint16_t check, int runByte) {
    uint32_t v = uint32_t(runByte) + 256;
    if (pending_ != nullptr) {
        pending_->guardBucket(&buckets_[(hash + (v >> 6)) & bucketMask_]);
        pending_->guardBucket(&buckets_[(hash + (v >> 3)) & bucketMask_]);
    }
    uint8_t* a = bytes_ + findSlot((hash + (v >> 6)) & bucketMask_, check);
    a[0] = uint8_t(1 + ((v >> 5) & 1));
    a[a[0]] = uint8_t(1 + ((v >> 4) & 1));
    a[3 + ((v >> 4) & 3)] = uint8_t(1 + ((v >> 3) & 1));
    uint8_t* b = bytes_ + findSlot((hash + (v >> 3)) & bucketMask_, check);
    b[0] = uint8_t(1 + ((v >> 2) & 1));
    b[b[0]] = uint8_t(1 + ((v >> 1) & 1));
    b[3 + ((v >> 1) & 3)] = uint8_t(1 + (v & 1));
}

void HashedHistoryMap::moveStatePointer(int i, int c0, int b, int c1) {
    uint32_t& state = statePointer_[i];
    // A context never completed before keeps no histories for bits 2..7.
    if (b >= 2 && bytes_[runPointer_[i]] == 0) {
        state = kNone;
    } else if (b == 1 || b == 3 || b == 6) {
        state = slotStart_[i] + 1 + uint32_t(c0 & 1);
    } else if (b == 4 || b == 7) {
        state = slotStart_[i] + 3 + uint32_t(c0 & 3);
    } else {
        uint32_t hash = contextHash_[i];
        uint16_t check = uint16_t(hash >> 16);
        uint32_t slot = findSlot((hash + uint32_t(c0)) & bucketMask_, check);
        slotStart_[i] = state = slot;
        if (b == 0) {
            if (bytes_[slot + 3] == 2) {
                fillInPendingHistories(hash, check, bytes_[slot + 4]);
                bytes_[slot + 6] = 0;
            }
            updateRun(runPointer_[i], c1);
            runPointer_[i] = slot + 3;
        }
    }
}

int HashedHistoryMap::predictBitReference(LogitMixer& mixer, int c0, int b, int c1, int y) {
    int known = 0;
    for (int i = 0; i < contextsSet_; ++i) {
        if (statePointer_[i] != kNone) {
            uint8_t& learned = bytes_[statePointer_[i]];
            learned = uint8_t(advanceHistory(learned, y, *random_));
        }
        moveStatePointer(i, c0, b, c1);

        int runCount = bytes_[runPointer_[i]];
        int runStrength = scaledLog(runCount + 1) * ((runCount & 1) ? 4 : 8);
        mixer.addInput(agreeingRunInput(bytes_[runPointer_[i] + 1], runStrength, c0, b));

        int s = statePointer_[i] == kNone ? 0 : bytes_[statePointer_[i]];
        int q = tables_[i].adaptAndRead(y, s) >> 4;
        int t = logit(q) >> 2;
        int p = q >> 4;
        bool noZeros = bitHistoryTable[s][2] == 0;
        bool noOnes = bitHistoryTable[s][3] == 0;
        mixer.addInput(t);
        mixer.addInput(2 * p - 255);
        mixer.addInput((int(noZeros) - int(noOnes)) * t);
        mixer.addInput((noZeros ? p : 0) - (noOnes ? 255 - p : 0));
        mixer.addInput((noOnes ? p : 0) - (noZeros ? 255 - p : 0));
        if (s > 0) ++known;
    }
    prefetchNextProbes(c0, b);
    if (b == 7) contextsSet_ = 0;
    return known;
}

}  // namespace zelko
