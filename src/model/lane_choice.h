// Whether the decoding lanes pay: the decoding takes its bits in blocks,
// each either on the two lanes or on the decoding thread alone, and times
// them. A hand-off per bit is cheap between some pairs of processors and
// costs more than the lanes save between others, and on a shared or virtual
// machine the same pair can change from one to the other while a run goes
// on. So every so often a block tries the other way and the faster one
// stays, and the lanes give way at once to one thread as soon as a block
// on them is slower than one thread was. Only timing depends on the choice,
// never a decoded byte.
#pragma once

#include <cstdint>

namespace zelko {

class LaneChoice {
  public:
    // Bits per block: a few milliseconds at levels 4 to 9, long enough to
    // time, short enough that a trial of the slower way costs little.
    static constexpr uint32_t kBlockBits = 1 << 14;
    // Blocks between trials of the way not taken: about a second apart.
    static constexpr int kBlocksBetweenTrials = 64;
    // The lanes must beat one thread by this part (in 256ths) to be kept,
    // as one thread is what a run gets without them.
    static constexpr int64_t kLanesMargin = 8;

    // The timed choice, starting on the lanes with a trial alone after the
    // first block.
    LaneChoice() = default;

    // A choice that takes turns every blockBits bits whatever the times
    // say, for tests of the hand-overs between the two ways.
    static LaneChoice alternating(uint32_t blockBits) {
        LaneChoice choice;
        choice.blockBits_ = blockBits;
        choice.alternating_ = true;
        return choice;
    }

    uint32_t blockBits() const { return blockBits_; }
    bool onLanes() const { return onLanes_; }

    // After a block that took ns nanoseconds the way onLanes said: returns
    // the way of the next block.
    bool next(int64_t ns) {
        lastNs_[onLanes_] = ns;
        if (alternating_) {
            onLanes_ = !onLanes_;
        } else if (trying_) {
            // The trial against the block before it, the other way.
            trying_ = false;
            onLanes_ = lanesWin();
        } else if (onLanes_ && !lanesWin()) {
            onLanes_ = false;
        } else if (++blocksSinceTrial_ >= kBlocksBetweenTrials) {
            blocksSinceTrial_ = 0;
            trying_ = true;
            onLanes_ = !onLanes_;
        }
        return onLanes_;
    }

  private:
    // The last block on the lanes against the last one alone.
    bool lanesWin() const { return lastNs_[1] * 256 < lastNs_[0] * (256 - kLanesMargin); }

    uint32_t blockBits_ = kBlockBits;
    bool alternating_ = false;
    bool onLanes_ = true;
    bool trying_ = false;
    int blocksSinceTrial_ = kBlocksBetweenTrials - 1;
    int64_t lastNs_[2] = {0, 0};
};

}  // namespace zelko
