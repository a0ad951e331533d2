// Match model: the search at byte boundaries by a rolling hash and a backward
// comparison, and the two inputs of every bit while the match holds.
#include "model/history_match_model.h"

#include <algorithm>

#include "model/level_sizes.h"
#include "model/primitives/logit_mixer.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {

// The mask works only because the entry count is a power of two.
HistoryMatchModel::HistoryMatchModel(const BitContext& bc)
    : bc_(bc),
      matchTable_(levelSizes(bc.level).matchTableEntries,
                  bc.pagingFor(int64_t(levelSizes(bc.level).matchTableEntries) * 4)),
      hashMask_(uint32_t(levelSizes(bc.level).matchTableEntries) - 1) {}

void HistoryMatchModel::findOrContinue() {
    const BitContext& bc = bc_;
    uint32_t p = uint32_t(bc.bytesCoded);
    matchHash_ = hashAfter(bc.byteBack(1));
    // While a match holds, the pointer just moves on a byte; the table is searched only after step
    // has dropped the match.
    if (matchLength_ > 0) {
        ++matchLength_;
        matchPointer_ = int32_t(uint32_t(matchPointer_) + 1);
    } else {
        matchPointer_ = matchTable_[matchHash_];
        uint32_t mp = uint32_t(matchPointer_);
        if (matchPointer_ != 0 && int32_t(p - mp) < int32_t(bc.historyMask + 1) &&
            bc.bufferAt(mp - 1) == bc.bufferAt(p - 1)) {
            // The newest byte already agreed, so the first pass counts it and compares the bytes
            // two back.
            for (;;) {
                if (matchLength_ >= kMaxLength) break;
                ++matchLength_;
                uint32_t back = uint32_t(matchLength_) + 1;
                if (bc.bufferAt(p - back) != bc.bufferAt(mp - back)) break;
            }
        }
    }
    // Stored after the lookup, which would otherwise find p itself.
    matchTable_[matchHash_] = int32_t(p);
    recordedLength_ = matchLength_;
}

int HistoryMatchModel::step(LogitMixer& mixer) {
    const BitContext& bc = bc_;
    int b = bc.bitPosition;
    if (b == 0) findOrContinue();
    if (matchLength_ > kMaxLength) matchLength_ = kMaxLength;
    int s = 0;
    if (matchLength_ > 0) {
        uint32_t mp = uint32_t(matchPointer_);
        int expected = bc.bufferAt(mp);
        // At bit 0 the first test catches a miss in the previous byte's last bit. Later the second
        // compares the bits so far: expected 65 at b = 2 gives 321 >> 6 = 5, and the next bit, 0,
        // makes s -4.
        if (bc.byteBack(1) == bc.bufferAt(mp - 1) &&
            ((expected + 256) >> (8 - b)) == bc.partialByte) {
            s = ((expected >> (7 - b)) & 1) ? 4 : -4;
        } else {
            matchLength_ = 0;
        }
    }
    // Without a match s is 0, but both inputs are still added to keep the count fixed.
    mixer.addInput(scaledLog(matchLength_) * s);
    mixer.addInput(std::min(matchLength_, 32) * s * 16);
    // Unchanged for the whole byte even if the match drops, so the ensemble cannot switch to
    // models whose contexts were not registered at bit 0.
    return recordedLength_;
}

}  // namespace zelko
