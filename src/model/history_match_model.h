// Match model: finds the most recent earlier occurrence of the last bytes in
// the history buffer and predicts that the byte that followed then follows again.
#pragma once

#include <cstdint>

#include "model/bit_context.h"
#include "model/primitives/aligned_array.h"
#include "model/primitives/cache_prefetch.h"

namespace zelko {

class LogitMixer;

class HistoryMatchModel {
  public:
    static constexpr int kInputs = 2;

    // Sized for the context's level; reads the context every bit.
    explicit HistoryMatchModel(const BitContext& bc);

    // Adds kInputs inputs for the next bit; returns the match length recorded at
    // the last byte boundary.
    int step(LogitMixer& mixer);

    // Starts loading the table entry of the hash the next byte boundary
    // forms if the byte just being coded turns out to be c1. Only timing
    // depends on it.
    void prefetchNextEntry(int c1) const { prefetchLine(matchTable_.data() + hashAfter(c1)); }

    static constexpr int kMaxLength = 2047;

    int32_t matchPointer() const { return matchPointer_; }
    int32_t matchLength() const { return matchLength_; }
    int32_t recordedLength() const { return recordedLength_; }
    uint32_t matchHash() const { return matchHash_; }

  private:
    // The match hash once byte c1 has followed. The factor 8 x 997 shifts
    // older bytes out of the masked hash, so it covers only the last few bytes.
    uint32_t hashAfter(int c1) const { return (matchHash_ * 7976u + uint32_t(c1) + 1) & hashMask_; }
    void findOrContinue();

    const BitContext& bc_;
    AlignedArray<int32_t> matchTable_;  // bytesCoded when each hash was last seen
    uint32_t hashMask_;
    uint32_t matchHash_ = 0;
    int32_t matchPointer_ = 0;
    int32_t matchLength_ = 0;
    int32_t recordedLength_ = 0;
};

}  // namespace zelko
