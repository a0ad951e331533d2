// Follower model: the bytes that followed the last byte, and the last two
// bytes, at their previous occurrences.
#pragma once

#include <cstdint>

#include "model/bit_context.h"

#include "model/primitives/hashed_history_map.h"

namespace zelko {

class LogitMixer;

class FollowerModel {
  public:
    static constexpr int kContexts = 5;
    static constexpr int kInputs = 6 * kContexts;

    // Sized for the context's level; reads the context every bit.
    FollowerModel(const BitContext& bc, LaggedXorGenerator& random);

    // Registers the contexts at bit position 0 and adds kInputs inputs every bit.
    void step(LogitMixer& mixer) {
        if (bc_.bitPosition == 0) registerContexts();
        predict(mixer);
    }

    // The two halves of step: the ensemble registers every model's contexts
    // before any model predicts, so that their buckets load meanwhile.
    void registerContexts();
    void predict(LogitMixer& mixer);

    uint32_t byteFollowers(int byte) const { return byteFollowers_[byte]; }
    uint16_t pairFollowers(int pair) const { return pairFollowers_[pair]; }
    HashedHistoryMap& map() { return map_; }

  private:
    const BitContext& bc_;
    HashedHistoryMap map_;
    uint32_t byteFollowers_[256] = {};    // last four followers, newest in bits 0..7
    uint16_t pairFollowers_[65536] = {};  // last two followers of (older << 8 | newer)
};

}  // namespace zelko
