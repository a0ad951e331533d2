// Bit predictor: the refiners' rate switch, the context hash, and the
// creation and release of the model state.
#include "model/bit_predictor.h"

#include <gtest/gtest.h>

#include <climits>

#include "model/model_test_support.h"
#include "support/allocation_counter.h"

namespace zelko {
namespace {

// Checks two pure functions, refinedRate and mixHash3, at fixed values, then follows the model
// tables from creation to release. The predictor works on the globals bitContext and modelState,
// so the tests that learn call resetModels before making a predictor and modelState.reset() when
// done. Each learned bit is passed through bitContext.codedBit, not as an argument.
TEST(BitPredictor, RefinedRateSlowsStrictlyAfterOneAndTwoMebibytes) {
    struct Case {
        int32_t bytesCoded;
        int rate;
    };
    // A run past 2^31 bytes has a negative counter, which counts as small.
    for (Case c : {Case{0, 6}, Case{1048576, 6}, Case{1048577, 7}, Case{2097152, 7},
                   Case{2097153, 8}, Case{INT32_MAX, 8}, Case{INT32_MIN, 6}}) {
        EXPECT_EQ(refinedRate(c.bytesCoded), c.rate) << c.bytesCoded;
    }
}

TEST(BitPredictor, MixHash3WrapsAndShiftsLogically) {
    EXPECT_EQ(mixHash3(0, 0, 0), 0u);
    EXPECT_EQ(mixHash3(1, 2, 3), 0x131abfcdu);
    EXPECT_EQ(mixHash3(255, 254, 4294967295u), 0x44e76097u);
}

TEST(BitPredictor, StateIsCreatedOnTheFirstBitSizedFromTheLevelAndReleasedOnReset) {
    for (int level : {1, 3}) {
        resetModels(level);
        BitPredictor predictor;
        EXPECT_EQ(predictor.probabilityOfOne(), 2048);
        // Asking for a probability must not build the tables; both pointers are still null after
        // the call above.
        EXPECT_EQ(modelState.refiners, nullptr);
        EXPECT_EQ(modelState.ensemble, nullptr);
        bitContext.codedBit = 1;
        predictor.learn();
        ASSERT_NE(modelState.refiners, nullptr);
        ASSERT_NE(modelState.ensemble, nullptr);
        EXPECT_EQ(modelState.refiners->orderOneRefiner.contexts(), 65536);
        EXPECT_EQ(modelState.refiners->orderZeroRefiner.contexts(), 256);
        uint32_t memUnit = 65536u << level;
        // At level 1 memUnit is 131072, which gives 65536 buckets here and 32774 stored entries in
        // the run table below; level 3 gives 262144 and 131078.
        EXPECT_EQ(modelState.ensemble->mainMap().bucketCount(), 32 * memUnit / 64);
        EXPECT_EQ(modelState.ensemble->runTable(2).storedEntries(), int32_t(memUnit / 4 + 6));
        EXPECT_EQ(modelState.ensemble->wordLineModel(), nullptr);  // below level 4
        modelState.reset();
        EXPECT_EQ(modelState.refiners, nullptr);
        EXPECT_EQ(modelState.ensemble, nullptr);
    }
}

TEST(BitPredictor, LearningAllocatesNothingOnceTheTablesExist) {
    for (int level : {1, 4}) {
        resetModels(level);
        BitPredictor predictor;
        Bytes text = bytesOf("allocation-free after the first bit, at every bit position");
        auto learnByte = [&predictor](uint8_t c) {
            for (int i = 7; i >= 0; --i) {
                bitContext.codedBit = (c >> i) & 1;
                predictor.learn();
            }
        };
        // The first of these eight bits creates the tables, so their allocations fall before the
        // count is read.
        learnByte('x');
        // Read after text is built as well, since its own storage would otherwise be counted
        // against learning.
        uint64_t before = testing::allocationCount();
        for (uint8_t c : text) learnByte(c);
        EXPECT_EQ(testing::allocationCount(), before) << level;
    }
    // The loop leaves the level 4 tables in the global state; releasing them keeps them from
    // reaching whichever test runs next.
    modelState.reset();
}

}  // namespace
}  // namespace zelko
