// The neural mixer: inputs from every model, several weight sets chosen by
// small contexts, one dot product per set, and a final layer that mixes the
// logits of those results into one probability.
#pragma once

#include <cstdint>
#include <memory>

#include "model/primitives/aligned_array.h"
#include "model/primitives/mixer_kernels.h"

namespace zelko {

class LogitMixer {
  public:
    // inputs is raised to a multiple of 8; a mixer with more than one
    // selection gets a final layer of (selections, 1, 1, 32767).
    LogitMixer(int inputs, int weightSets, int selections, int initialWeight);

    void addInput(int x) {
        inputs_[inputCount_] = int16_t(x);
        ++inputCount_;
    }

    // Room for the next count inputs, which the caller fills in order: the
    // same as count calls of addInput.
    int16_t* claimInputs(int count) {
        int16_t* first = inputs_.data() + inputCount_;
        inputCount_ += count;
        return first;
    }

    // Selects set base + cx, then moves base past this range.
    void selectWeightSet(int cx, int range) {
        selectedSets_[selectedCount_] = weights_.data() + int64_t(base_ + cx) * inputCapacity_;
        ++selectedCount_;
        base_ += range;
    }

    // Pads the inputs to a multiple of 8 with zeros and returns the
    // probability 0..4095 that the next bit is 1. The final layer first
    // learns the bit of the last trainWeights.
    int mixOutput();

    // Trains every selected set on the coded bit, then clears inputs and
    // selections.
    void trainWeights(int bit);

    int inputCapacity() const { return inputCapacity_; }
    int inputCount() const { return inputCount_; }
    int input(int i) const { return inputs_[i]; }
    const int16_t* weightSet(int k) const { return weights_.data() + int64_t(k) * inputCapacity_; }
    int output(int i) const { return outputs_[i]; }
    const LogitMixer* finalLayer() const { return finalLayer_.get(); }

  private:
    int32_t inputCapacity_;
    int32_t weightSetCount_;
    int32_t selectionCapacity_;
    AlignedArray<int16_t, 16> inputs_;
    AlignedArray<int16_t, 64> weights_;
    // The selected weight sets, and per set the error of the last training.
    AlignedArray<int16_t*> selectedSets_;
    AlignedArray<int32_t> errors_;
    int32_t selectedCount_ = 0;
    int32_t base_ = 0;
    int32_t inputCount_ = 0;
    int32_t trainedBit_ = 0;
    AlignedArray<int32_t> outputs_;
    std::unique_ptr<LogitMixer> finalLayer_;
};

}  // namespace zelko
