// Whether the decoding lanes pay: the decoding takes its bits in blocks,
// each either on the two lanes or on the decoding thread alone, and times
// them. A hand-off per bit is cheap between some pairs of processors and
// costs more than the lanes save between others, and on a shared or virtual
// machine the same pair can change from one to the other while a run goes
// on. So every so often one block tries the other way, between two blocks
// of the way taken, and the lanes are taken only where they beat one thread
// on both sides by a margin; they give way to one thread at once where a
// block on them is plainly slower than one thread was at the last trial.
// Only timing depends on the choice, never a decoded byte.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zelko {

class LaneChoice {
  public:
    // Bits per block: a few milliseconds at levels 4 to 9, long enough to
    // time, short enough that a trial of the slower way costs little.
    static constexpr uint32_t kBlockBits = 1 << 14;
    // Blocks between trials of the way not taken: about a second apart. A
    // stream starts on one thread, so shorter streams never start the lanes.
    static constexpr int kBlocksBetweenTrials = 64;
    // The lanes must beat one thread by this part (in 256ths) to be taken,
    // as one thread is what a run gets without them, and are left once a
    // block on them is slower than one thread by this part.
    static constexpr int64_t kLanesMargin = 8;
    static constexpr int64_t kLanesSlower = 32;

    // The timed choice.
    LaneChoice() = default;

    // A choice that takes turns every blockBits bits whatever the times
    // say, starting on the lanes or alone, for tests of the hand-overs
    // between the two ways.
    static LaneChoice alternating(uint32_t blockBits, bool firstOnLanes = true) {
        LaneChoice choice;
        choice.blockBits_ = blockBits;
        choice.alternating_ = true;
        choice.onLanes_ = firstOnLanes;
        return choice;
    }

    uint32_t blockBits() const { return blockBits_; }
    bool onLanes() const { return onLanes_; }

    // After a block that took ns nanoseconds the way onLanes said: returns
    // the way of the next block.
    bool next(int64_t ns) {
        if (alternating_) {
            onLanes_ = !onLanes_;
            return onLanes_;
        }
        switch (phase_) {
        case Phase::kSteady:
            if (onLanes_ && ns * 256 > aloneNs_ * (256 + kLanesSlower)) {
                onLanes_ = false;
                blocksSinceTrial_ = 0;
            } else if (++blocksSinceTrial_ >= kBlocksBetweenTrials) {
                blocksSinceTrial_ = 0;
                beforeNs_ = ns;
                onLanes_ = !onLanes_;
                phase_ = Phase::kTrial;
            }
            break;
        case Phase::kTrial:
            trialNs_ = ns;
            onLanes_ = !onLanes_;
            phase_ = Phase::kAfterTrial;
            break;
        case Phase::kAfterTrial: {
            // The lanes' slower side against one thread's faster one.
            const int64_t lanesNs = onLanes_ ? std::max(beforeNs_, ns) : trialNs_;
            aloneNs_ = onLanes_ ? trialNs_ : std::min(beforeNs_, ns);
            onLanes_ = lanesNs * 256 < aloneNs_ * (256 - kLanesMargin);
            phase_ = Phase::kSteady;
            break;
        }
        }
        return onLanes_;
    }

  private:
    enum class Phase { kSteady, kTrial, kAfterTrial };

    uint32_t blockBits_ = kBlockBits;
    bool alternating_ = false;
    bool onLanes_ = false;
    Phase phase_ = Phase::kSteady;
    int blocksSinceTrial_ = 0;
    // The block before a trial, the trial's, and one thread's at the last.
    int64_t beforeNs_ = 0;
    int64_t trialNs_ = 0;
    int64_t aloneNs_ = 0;
};

}  // namespace zelko
