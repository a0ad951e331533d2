// Recurrence model: distances to the previous occurrences of the last byte
// and of the last pair, and the contexts built from them.
#include "model/recurrence_model.h"

#include <algorithm>

#include "model/level_sizes.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {

RecurrenceModel::RecurrenceModel(const BitContext& bc, LaggedXorGenerator& random)
    : bc_(bc), map_(levelSizes(bc.level).recurrenceMapBytes, kContexts, random,
           bc.pagingFor(levelSizes(bc.level).recurrenceMapBytes)) {}

// Shifting d by 8 takes 8 off its log2, or 128 on the 16 * log2 scale, and the offset puts that
// back: 65536 looks up 256 and adds 128. The shifts also keep the index inside the 65536-entry
// table.
uint32_t RecurrenceModel::scaledDistance(uint32_t d) {
    if (d >= 16777216u) return uint32_t(scaledLog(int(d >> 16))) + 256;
    if (d >= 65536u) return uint32_t(scaledLog(int(d >> 8))) + 128;
    return uint32_t(scaledLog(int(d)));
}

void RecurrenceModel::registerContexts() {
    const BitContext& bc = bc_;
    int b1 = bc.byteBack(1);
    uint32_t p = uint32_t(bc.bytesCoded);
    uint32_t b2 = uint32_t(bc.byteBack(2));
    uint32_t pair = bc.lastBytes & 65535u;
    // A byte value not seen before has 0 stored, so its distance is p itself, capped at 255.
    // Distances 8..11 share one context, as d1 >> 2 is 2.
    uint32_t d1 = uint32_t(std::min(int32_t(p - uint32_t(lastSeen_[b1])), 255));
    uint32_t g = scaledDistance(p - uint32_t(lastPairSeen_[pair]));
    map_.setContext((d1 >> 2) | (uint32_t(b1) << 8));
    map_.setContext((g >> 2) | (b2 << 9) | (uint32_t(b1) << 17));
    map_.setContext((uint32_t(b1) << 8) | b2);
    map_.setContext(b2 << 14);
    map_.setContext(uint32_t(b1));
    map_.setContext((p & 1) | 8192);
    // Stored only after both distances are read, or they would come out 0; a second call for the
    // same byte would get 0 too.
    lastSeen_[b1] = int32_t(p);
    lastPairSeen_[pair] = int32_t(p);
}

void RecurrenceModel::predict(LogitMixer& mixer) {
    const BitContext& bc = bc_;
    map_.predictBit(mixer, bc.partialByte, bc.bitPosition, bc.byteBack(1), bc.codedBit);
}

}  // namespace zelko
