// Recurrence model: how far back the last byte and the last byte pair
// occurred before, so that a byte recurring at a fixed distance gives a
// constant context.
#pragma once

#include <cstdint>

#include "model/bit_context.h"

#include "model/primitives/hashed_history_map.h"

namespace zelko {

class LogitMixer;

class RecurrenceModel {
  public:
    static constexpr int kContexts = 6;
    static constexpr int kInputs = 6 * kContexts;

    // Sized for the context's level; reads the context every bit.
    RecurrenceModel(const BitContext& bc, LaggedXorGenerator& random);

    // Registers the contexts at bit position 0 and adds kInputs inputs every bit.
    void step(LogitMixer& mixer) {
        if (bc_.bitPosition == 0) registerContexts();
        predict(mixer);
    }

    // The two halves of step: the ensemble registers every model's contexts
    // before any model predicts, so that their buckets load meanwhile.
    void registerContexts();
    void predict(LogitMixer& mixer);

    // The distance scale of pair recurrences: 0..255 below 65536, 256..383
    // up to 16777215, 384..511 above.
    static uint32_t scaledDistance(uint32_t d);

    int32_t lastSeen(int byte) const { return lastSeen_[byte]; }
    int32_t lastPairSeen(int pair) const { return lastPairSeen_[pair]; }
    HashedHistoryMap& map() { return map_; }

  private:
    const BitContext& bc_;
    HashedHistoryMap map_;
    int32_t lastSeen_[256] = {};        // bytesCoded after each byte value's last occurrence
    int32_t lastPairSeen_[65536] = {};  // the same for each pair of last two bytes
};

}  // namespace zelko
