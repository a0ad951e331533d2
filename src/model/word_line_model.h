// Word and line model: contexts of the current and previous words, of all
// letters seen, of gapped byte pairs, of the column and the byte above it,
// and of recent spaces and letters.
#pragma once

#include <cstdint>

#include "model/bit_context.h"

#include "model/primitives/hashed_history_map.h"

namespace zelko {

class LogitMixer;

class WordLineModel {
  public:
    static constexpr int kContexts = 25;
    static constexpr int kInputs = 6 * kContexts;

    // Sized for the context's level; reads the context every bit.
    WordLineModel(const BitContext& bc, LaggedXorGenerator& random);

    // Registers the contexts at bit position 0 and adds kInputs inputs every bit.
    void step(LogitMixer& mixer) {
        if (bc_.bitPosition == 0) registerContexts();
        predict(mixer);
    }

    // The two halves of step: the ensemble registers every model's contexts
    // before any model predicts, so that their buckets load meanwhile.
    void registerContexts();
    void predict(LogitMixer& mixer);

    int32_t spaceCount() const { return spaceCount_; }
    uint32_t letterMask() const { return letterMask_; }

    uint32_t wordHash(int back) const { return wordHashes_[back]; }
    uint32_t textHash() const { return textHash_; }
    uint32_t spaceMask() const { return spaceMask_; }
    int32_t letterCount() const { return letterCount_; }
    int32_t lineStart() const { return lineStart_; }
    int32_t previousLineStart() const { return previousLineStart_; }
    HashedHistoryMap& map() { return map_; }

  private:
    const BitContext& bc_;
    HashedHistoryMap map_;
    uint32_t wordHashes_[5] = {};  // the word in progress, then the previous four
    uint32_t textHash_ = 0;
    int32_t lineStart_ = -2;
    int32_t previousLineStart_ = -3;
    uint32_t spaceMask_ = 0;
    int32_t spaceCount_ = 0;
    uint32_t letterMask_ = 0;
    int32_t letterCount_ = 0;
};

// 'A'..'Z' folded to 'a'..'z'; every other byte unchanged.
inline int foldCase(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
// A folded byte in 'a'..'z' or from 128 up.
inline bool isLetter(int folded) { return (folded >= 'a' && folded <= 'z') || folded >= 128; }

}  // namespace zelko
