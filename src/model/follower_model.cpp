// Follower model: records the byte just completed as the newest follower of
// the byte and pair before it, then uses the followers of the new last byte
// and pair as contexts.
#include "model/follower_model.h"

#include "model/level_sizes.h"

namespace zelko {

FollowerModel::FollowerModel(const BitContext& bc, LaggedXorGenerator& random)
    : bc_(bc), map_(levelSizes(bc.level).followerMapBytes, kContexts, random,
           bc.pagingFor(levelSizes(bc.level).followerMapBytes)) {}

void FollowerModel::registerContexts() {
    const BitContext& bc = bc_;
    uint32_t b1 = uint32_t(bc.byteBack(1));
    uint32_t b2 = uint32_t(bc.byteBack(2));
    uint32_t b3 = uint32_t(bc.byteBack(3));
    byteFollowers_[b2] = (byteFollowers_[b2] << 8) | b1;
    uint16_t& older = pairFollowers_[b3 * 256 + b2];
    older = uint16_t(((uint32_t(older) << 8) | b1) & 65535u);

    uint32_t d = (byteFollowers_[b1] << 8) | b1;
    map_.setContext(d & 65535u);
    map_.setContext(d & 16777215u);
    map_.setContext(d);
    uint32_t t = pairFollowers_[b2 * 256 + b1];
    uint32_t e = (t << 16) | (b2 << 8) | b1;
    map_.setContext(e & 16777215u);
    map_.setContext(e);
}

void FollowerModel::predict(LogitMixer& mixer) {
    const BitContext& bc = bc_;
    map_.predictBit(mixer, bc.partialByte, bc.bitPosition, bc.byteBack(1), bc.codedBit);
}

}  // namespace zelko
