// Gapped model: contexts of earlier bytes with gaps between them or with
// their low bits masked off, and each of the last eight bytes alone.
#pragma once

#include "model/bit_context.h"
#include "model/primitives/hashed_history_map.h"

namespace zelko {

class LogitMixer;

class GappedModel {
  public:
    static constexpr int kPairContexts = 11;
    static constexpr int kSingleByteContexts = 8;
    static constexpr int kInputs = 6 * (kPairContexts + kSingleByteContexts);

    // Sized for the context's level; reads the context every bit.
    GappedModel(const BitContext& bc, LaggedXorGenerator& random);

    // Registers the contexts at bit position 0 and adds kInputs inputs every bit.
    void step(LogitMixer& mixer) {
        if (bc_.bitPosition == 0) registerContexts();
        predict(mixer);
    }

    // The two halves of step: the ensemble registers every model's contexts
    // before any model predicts, so that their buckets load meanwhile.
    void registerContexts() {
        registerPairContexts();
        registerSingleByteContexts(bc_);
    }
    void predict(LogitMixer& mixer) {
        predictPairs(mixer);
        predictSingleBytes(mixer, bc_);
    }
    // Each map's share of them; for model lanes the single-byte map runs on
    // the following lane, with that lane's bit context bc.
    void registerPairContexts();
    void registerSingleByteContexts(const BitContext& bc);
    void predictPairs(LogitMixer& mixer);
    void predictSingleBytes(LogitMixer& mixer, const BitContext& bc);

    HashedHistoryMap& pairMap() { return pairMap_; }
    HashedHistoryMap& singleByteMap() { return singleByteMap_; }

  private:
    const BitContext& bc_;
    HashedHistoryMap pairMap_;        // 11 gapped and masked contexts
    HashedHistoryMap singleByteMap_;  // the last eight bytes, one context each
};

}  // namespace zelko
