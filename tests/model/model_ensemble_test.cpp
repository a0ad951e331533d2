// Model ensemble: the inputs of the first byte and of later ones, and the
// long-match path taken and left on a long run of one byte.
#include "model/model_ensemble.h"

#include <gtest/gtest.h>

#include "model/model_test_support.h"

namespace zelko {
namespace {

// Feeds bits to a coding session as the coder would.
struct PredictorDriver {
    explicit PredictorDriver(int level) : session(level) {}
    void bit(int y) { session.learn(y); }
    void byte(int c) {
        for (int i = 7; i >= 0; --i) bit((c >> i) & 1);
    }
    ModelEnsemble& ensemble() { return *session.ensemble(); }
    const LogitMixer& mixer() { return session.ensemble()->mixer(); }
    CodingSession session;
};

TEST(ModelEnsemble, FirstByteGetsOnlyTheConstantInput) {
    for (int level : {1, 4}) {
        PredictorDriver d(level);
        for (int b = 1; b <= 7; ++b) {
            d.bit(1);
            ASSERT_EQ(d.mixer().inputCount(), 8) << level;
            EXPECT_EQ(d.mixer().input(0), 256);
            for (int i = 1; i < 8; ++i)
                EXPECT_EQ(d.mixer().input(i), 0) << "bit " << b << " input " << i;
        }
    }
}

TEST(ModelEnsemble, InputCountsPerLevel) {
    struct Case {
        int level, inputs;
    };
    for (Case c : {Case{1, 64}, Case{3, 64}, Case{4, 392}, Case{6, 392}}) {
        PredictorDriver d(c.level);
        d.byte('a');
        EXPECT_EQ(d.mixer().inputCount(), c.inputs) << c.level;
        d.bit(0);
        EXPECT_EQ(d.mixer().inputCount(), c.inputs) << c.level;
        // The weight sets are sized to the level: its inputs must fit.
        EXPECT_LE(c.inputs, d.mixer().inputCapacity()) << c.level;
    }
}

TEST(ModelEnsemble, OrderHashesRollOverTheLastBytes) {
    PredictorDriver d(1);
    d.byte('x');
    d.byte('y');
    EXPECT_EQ(d.ensemble().orderHash(0), 0u);
    EXPECT_EQ(d.ensemble().orderHash(1), uint32_t('y' + 1));
    EXPECT_EQ(d.ensemble().orderHash(2), uint32_t(('x' + 1) * 257 + 'y' + 1));
    EXPECT_EQ(d.ensemble().orderHash(14), d.ensemble().orderHash(2));  // only two bytes so far
}

TEST(ModelEnsemble, LongRunTakesTheLongMatchPathUntilTheMatchBreaks) {
    for (int level : {1, 4}) {
        PredictorDriver d(level);
        int firstLong = -1;
        bool hashesFrozen = true, fewInputs = true;
        uint32_t frozenHash = 0;
        for (int i = 0; i < 1500; ++i) {
            d.byte('a');
            int recorded = d.ensemble().matchModel().recordedLength();
            if (recorded > ModelEnsemble::kLongMatch) {
                if (firstLong < 0) {
                    firstLong = i;
                    frozenHash = d.ensemble().orderHash(3);
                }
                hashesFrozen = hashesFrozen && d.ensemble().orderHash(3) == frozenHash;
                fewInputs = fewInputs && d.mixer().inputCount() == 8;
            }
        }
        EXPECT_GT(firstLong, 1000) << level;
        EXPECT_LT(firstLong, 1100) << level;
        EXPECT_TRUE(hashesFrozen) << level;
        EXPECT_TRUE(fewInputs) << level;
        // 'b' breaks the match inside its byte; the rest of that byte still
        // goes the long way, the next byte the normal way.
        d.byte('b');
        EXPECT_EQ(d.ensemble().matchModel().recordedLength(), 0);
        EXPECT_EQ(d.mixer().inputCount(), level >= 4 ? 392 : 64);
        // The skipped bytes never entered the hashes.
        EXPECT_EQ(d.ensemble().orderHash(4), frozenHash * 257 + 'b' + 1) << level;
    }
}

}  // namespace
}  // namespace zelko
