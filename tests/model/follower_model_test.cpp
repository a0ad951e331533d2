// Follower model: the follower tables are updated before they are read, and
// give the contexts of the bytes that followed the last byte and pair.
#include "model/follower_model.h"

#include <gtest/gtest.h>

#include "model/model_test_support.h"

namespace zelko {
namespace {

TEST(FollowerModel, TablesHoldTheNewestFollowersInTheLowBits) {
    ModelDriver<FollowerModel> d(4);
    d.bytes("abcabd");
    EXPECT_EQ(d.model.byteFollowers('a'), ('b' << 8) | 'b');
    EXPECT_EQ(d.model.byteFollowers('b'), ('c' << 8) | 'd');
    EXPECT_EQ(d.model.byteFollowers(0), uint32_t('a'));  // the byte before the first is 0
    EXPECT_EQ(d.model.pairFollowers(('a' << 8) | 'b'), ('c' << 8) | 'd');
    EXPECT_EQ(d.model.pairFollowers(('b' << 8) | 'c'), 'a');
}

TEST(FollowerModel, ContextsUseTheFollowersOfTheLastByteAndPair) {
    ModelDriver<FollowerModel> d(4);
    d.bytes("abcab");
    // 'b' was followed by 'c'; the pair "ab" by 'c'.
    uint32_t byteContext = ('c' << 8) | 'b';
    uint32_t pairContext = ('c' << 16) | ('a' << 8) | 'b';
    EXPECT_EQ(contextsMatch(d.model.map(), 0,
                            {byteContext, byteContext, byteContext, pairContext, pairContext}),
              allMatch(5));
}

TEST(FollowerModel, ByteNeverFollowedGivesJustItself) {
    ModelDriver<FollowerModel> d(4);
    d.bytes("xyz");
    EXPECT_EQ(contextsMatch(d.model.map(), 0, {'z', 'z', 'z', ('y' << 8) | 'z', ('y' << 8) | 'z'}),
              allMatch(5));
}

}  // namespace
}  // namespace zelko
