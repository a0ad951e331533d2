// Bit-history states: one byte that records roughly how many zeros and ones
// followed a context and which came last, with an adaptive probability per state.
#pragma once

#include <cstdint>

#include "model/primitives/lagged_xor_generator.h"

namespace zelko {

// Per state: next state after a 0, next state after a 1, zeros count, ones count.
extern const uint8_t bitHistoryTable[256][4];

// A move into top state next (204 and above) with the draw r: it stands iff
// (r << shift) == 0, else the history lands four lower.
inline int settledTopState(int next, uint32_t r) {
    int shift = (452 - next) >> 3;
    return (r << shift) != 0 ? next - 4 : next;
}

// A move into one of the top states (204 and above) stands only with a
// probability that halves every eight states; otherwise the history lands
// four states lower, with one less in its larger count. The draws come from
// the coding session's random source.
inline int settleTopState(int next, LaggedXorGenerator& random) {
    return next >= 204 ? settledTopState(next, random.next()) : next;
}

// The state after bit.
inline int advanceHistory(int state, int bit, LaggedXorGenerator& random) {
    return settleTopState(bitHistoryTable[state][bit], random);
}

// One 16-bit probability of a 1 per state, started from the state's counts
// and adapted toward every bit seen in that state. On lines of its own, as
// threads that form inputs each adapt their own.
class alignas(64) HistoryProbabilityTable {
  public:
    HistoryProbabilityTable();

    // Adapts the entry of the state read last toward bit, then reads the
    // entry of newState (probability of a 1 times 65536).
    int adaptAndRead(int bit, int newState) {
        int32_t e = entry_[lastState_];
        int32_t target = bit ? 65790 : 0;
        entry_[lastState_] = uint16_t(e + ((target - e) >> 8));
        lastState_ = newState;
        return entry_[newState];
    }

    int entry(int state) const { return entry_[state]; }

  private:
    int32_t lastState_ = 0;
    uint16_t entry_[256];
};

}  // namespace zelko
