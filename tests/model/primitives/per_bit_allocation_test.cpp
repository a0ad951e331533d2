// The per-bit operations of the primitives run on tables that exist already:
// once created, mixing, training, refining and advancing allocate nothing.
#include <gtest/gtest.h>

#include "model/bit_context.h"
#include "model/primitives/bit_history.h"
#include "model/primitives/logit_mixer.h"
#include "model/primitives/probability_refiner.h"
#include "support/allocation_counter.h"

namespace zelko {
namespace {

TEST(PerBitOperations, AllocateNothing) {
    LogitMixer mixer(40, 16, 3, 128);
    ProbabilityRefiner refiner(256);
    HistoryProbabilityTable table;
    LaggedXorGenerator random;
    BitContext context(1);
    int state = 0;
    int p = 2048;

    uint64_t before = testing::allocationCount();
    for (int i = 0; i < 20000; ++i) {
        int bit = (i * 7 + i / 13) % 3 == 0;
        context.codedBit = bit;
        context.advance();
        mixer.trainWeights(bit);
        state = advanceHistory(state, bit, random);
        mixer.addInput(table.adaptAndRead(bit, state) >> 4);
        mixer.addInput(logit(p) + scaledLog(i & 65535));
        mixer.addInput(256);
        mixer.selectWeightSet(context.bitPosition, 8);
        mixer.selectWeightSet(i & 7, 8);
        p = refiner.refine(bit, mixer.mixOutput(), context.partialByte, 6 + i % 3);
    }
    EXPECT_EQ(testing::allocationCount(), before);
}

}  // namespace
}  // namespace zelko
