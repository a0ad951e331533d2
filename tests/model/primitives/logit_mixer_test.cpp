// The two-layer mixer: worked outputs, one training step worked by hand, the
// drift toward the bits it is trained on, the zero padding of the inputs, and
// many selected sets against the single-set kernels.
#include "model/primitives/logit_mixer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/primitives/numeric_tables.h"
#include "support/coded_bit_fixture.h"

namespace zelko {
namespace {

using LogitMixerTest = testing::CodedBitTest;

// One input 256 against weights 128: each first-layer dot product is 128 and
// its output logistic(128 >> 5) = 2063; the final layer sees logit 4 twice
// against weights 32767: (4 * 32767 * 2) >> 8 = 1023, logistic(1023 >> 8) = 2059.
TEST_F(LogitMixerTest, WorkedOutputsAndOneTrainingStep) {
    LogitMixer m(8, 4, 2, 128);
    ASSERT_NE(m.finalLayer(), nullptr);
    m.addInput(256);
    m.selectWeightSet(0, 1);
    m.selectWeightSet(0, 1);
    EXPECT_EQ(m.mixOutput(), 2059);
    EXPECT_EQ(m.output(0), 2063);
    EXPECT_EQ(m.output(1), 2063);
    EXPECT_EQ(m.finalLayer()->input(0), 4);

    // Bit 0: err = -2063 * 7; (512 * err) >> 16 = -113, +1, >> 1 gives -56.
    codedBit = 0;
    m.trainWeights(codedBit);
    EXPECT_EQ(m.inputCount(), 0);
    for (int set = 0; set < 4; ++set) {
        EXPECT_EQ(m.weightSet(set)[0], set < 2 ? 72 : 128) << "set " << set;
        for (int i = 1; i < 8; ++i) EXPECT_EQ(m.weightSet(set)[i], 128) << "set " << set;
    }

    // The final layer learns the same bit inside the next mixOutput:
    // err = -2059 * 7 on inputs 4 moves its weights by -1.
    m.addInput(256);
    m.selectWeightSet(0, 1);
    m.selectWeightSet(0, 1);
    m.mixOutput();
    const int16_t* last = m.finalLayer()->weightSet(0);
    EXPECT_EQ(last[0], 32766);
    EXPECT_EQ(last[1], 32766);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(last[i], 32767);
}

// A single selection has no final layer, and the output comes from weight
// set 0 whichever set was selected; training still goes to the selected set.
TEST_F(LogitMixerTest, WithoutFinalLayerTheOutputUsesSetZero) {
    LogitMixer m(8, 3, 1, 128);
    EXPECT_EQ(m.finalLayer(), nullptr);
    for (int round = 0; round < 2; ++round) {
        m.addInput(256);
        m.selectWeightSet(2, 3);
        EXPECT_EQ(m.mixOutput(), 2047) << "round " << round;  // logistic(128 >> 8)
        codedBit = 1;
        m.trainWeights(codedBit);
    }
    EXPECT_EQ(m.weightSet(0)[0], 128);
    EXPECT_EQ(m.weightSet(2)[0], 184 + 56);  // two steps of +56
}

TEST_F(LogitMixerTest, TrainingOnOneBitDrivesTheOutputToItsSide) {
    for (int bit = 0; bit < 2; ++bit) {
        LogitMixer m(24, 6, 3, 128);
        int out = 0;
        for (int round = 0; round < 500; ++round) {
            m.trainWeights(codedBit);
            m.addInput(256);
            m.addInput(256);
            m.addInput(-300);
            m.selectWeightSet(round & 1, 2);
            m.selectWeightSet(0, 2);
            m.selectWeightSet(1, 2);
            out = m.mixOutput();
            codedBit = bit;
        }
        if (bit) {
            EXPECT_GT(out, 4000);
        } else {
            EXPECT_LT(out, 100);
        }
        EXPECT_EQ(m.weightSet(3)[0], 128) << "a set never selected stays as created";
        EXPECT_EQ(m.weightSet(4)[1], 128) << "a set never selected stays as created";
    }
}

// Inputs are padded with zeros up to a multiple of 8, overwriting what an
// earlier bit left there; zero inputs and slots beyond the count never train.
TEST_F(LogitMixerTest, PaddingIsZeroAndUntrained) {
    LogitMixer m(20, 1, 1, 100);
    EXPECT_EQ(m.inputCapacity(), 24);
    for (int i = 0; i < 8; ++i) m.addInput(1000 * (i + 1));
    m.selectWeightSet(0, 1);
    m.mixOutput();
    codedBit = 1;
    m.trainWeights(codedBit);
    int16_t afterFirst[24];
    for (int i = 0; i < 24; ++i) afterFirst[i] = m.weightSet(0)[i];
    for (int i = 0; i < 8; ++i) EXPECT_NE(afterFirst[i], 100) << "weight " << i;

    m.addInput(-500);
    m.addInput(700);
    m.addInput(32767);
    m.selectWeightSet(0, 1);
    m.mixOutput();
    EXPECT_EQ(m.inputCount(), 8);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(m.input(i), 0) << "input " << i;
    m.trainWeights(codedBit);
    for (int i = 0; i < 3; ++i) EXPECT_NE(m.weightSet(0)[i], afterFirst[i]) << "weight " << i;
    for (int i = 3; i < 24; ++i) EXPECT_EQ(m.weightSet(0)[i], afterFirst[i]) << "weight " << i;
    for (int i = 8; i < 24; ++i) EXPECT_EQ(m.weightSet(0)[i], 100) << "weight " << i;
}

// Seven selections, as the ensemble makes, against the single-set scalar
// kernels applied by hand: each output comes from its own set, reaches the
// final layer in selection order, and each set learns from its own output.
TEST_F(LogitMixerTest, SelectedSetsMatchSetBySetKernels) {
    constexpr int selections = 7, range = 5, inputs = 389;
    LogitMixer m(inputs, selections * range, selections, 128);
    const int capacity = m.inputCapacity();
    std::mt19937 rng(392);
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < inputs; ++i)
            m.addInput(rng() % 8 == 0 ? (rng() & 1 ? 32767 : -32768) : int(rng() % 4096) - 2048);
        int sets[selections];
        std::vector<std::vector<int16_t>> before(selections);
        for (int j = 0; j < selections; ++j) {
            sets[j] = j * range + int(rng() % range);
            m.selectWeightSet(sets[j] - j * range, range);
            before[j].assign(m.weightSet(sets[j]), m.weightSet(sets[j]) + capacity);
        }
        m.mixOutput();
        ASSERT_EQ(m.inputCount(), capacity);
        std::vector<int16_t> x(capacity);
        for (int i = 0; i < capacity; ++i) x[i] = int16_t(m.input(i));
        for (int j = 0; j < selections; ++j) {
            int expected = logistic(dotProduct16Scalar(x.data(), before[j].data(), capacity) >> 5);
            ASSERT_EQ(m.output(j), expected) << "round " << round << " selection " << j;
            ASSERT_EQ(m.finalLayer()->input(j), logit(expected)) << "round " << round;
        }

        codedBit = int(rng() & 1);
        m.trainWeights(codedBit);
        for (int j = 0; j < selections; ++j) {
            int err = (codedBit * 4096 - m.output(j)) * 7;
            adjustWeights16Scalar(x.data(), before[j].data(), capacity, err);
            for (int i = 0; i < capacity; ++i) {
                ASSERT_EQ(m.weightSet(sets[j])[i], before[j][i])
                    << "round " << round << " selection " << j << " weight " << i;
            }
        }
    }
}

TEST_F(LogitMixerTest, InputsAreStoredAsSigned16Bits) {
    LogitMixer m(8, 1, 1, 0);
    m.addInput(65536 + 5);
    m.addInput(-32769);
    EXPECT_EQ(m.input(0), 5);
    EXPECT_EQ(m.input(1), 32767);
}

}  // namespace
}  // namespace zelko
