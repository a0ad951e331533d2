// The neural mixer: inputs from every model, several weight sets chosen by
// small contexts, one dot product per set, and a final layer that mixes the
// logits of those results into one probability.
#pragma once

#include <cstdint>
#include <memory>

#include "model/level_sizes.h"
#include "model/primitives/aligned_array.h"
#include "model/primitives/cache_prefetch.h"
#include "model/primitives/mixer_kernels.h"

namespace zelko {

class LogitMixer {
  public:
    // inputs is raised to a multiple of 8; a mixer with more than one
    // selection gets a final layer of (selections, 1, 1, 32767).
    LogitMixer(int inputs, int weightSets, int selections, int initialWeight);

    void addInput(int x) {
        inputBase_[inputCount_] = int16_t(x);
        ++inputCount_;
    }

    // Room for the next count inputs, which the caller fills in order: the
    // same as count calls of addInput.
    int16_t* claimInputs(int count) {
        int16_t* first = inputBase_ + inputCount_;
        inputCount_ += count;
        return first;
    }

    // Selects set base + cx, then moves base past this range.
    void selectWeightSet(int cx, int range) {
        selectSet(base_ + cx);
        base_ += range;
    }

    // Selects set k, counted from the first, without moving base.
    void selectSet(int k) {
        selectedSets_[selectedCount_] =
            weights_.data() + int64_t(k & kWeightSetMask) * inputCapacity_;
        ++selectedCount_;
    }

    // Starts loading the first `inputs` weights of set k, as selectSet takes
    // it, for a set about to be selected: the sets are far too many to stay
    // cached, and a dot product that misses waits on every line. Only timing
    // depends on it; the plain build leaves it out.
    void prefetchSet(int k, int inputs) const {
        const char* set = reinterpret_cast<const char*>(
            weights_.data() + int64_t(k & kWeightSetMask) * inputCapacity_);
        for (int i = 0; i < inputs * 2; i += 64) prefetchLine(set + i);
    }

    // Pads the inputs to a multiple of 8 with zeros and returns the
    // probability 0..4095 that the next bit is 1. The final layer first
    // learns the bit of the last trainWeights.
    int mixOutput();

    // mixOutput in its two parts, for a final layer kept elsewhere: the
    // selected sets' squashed outputs into output(0..selectedCount()-1);
    // then, in a final layer of (selections, 1, 1, 32767) that has already
    // trained on the bit, the probability from count such outputs.
    void mixFirstLayer();
    static int mixFinalLayer(LogitMixer& finalLayer, const int32_t* outputs, int count);
    const int32_t* outputs() const { return outputs_.data(); }

    // Trains every selected set on bit (the bit context's codedBit where
    // one model thread runs), then clears inputs and selections.
    void trainWeights(int bit);

    // Clears inputs and selections without training, for a mixer that only
    // gathers what another one mixes.
    void discardInputs() { selectedCount_ = base_ = inputCount_ = 0; }

    int inputCapacity() const { return inputCapacity_; }
    int inputCount() const { return inputCount_; }
    const int16_t* inputs() const { return inputBase_; }

    // Inputs are gathered into, or mixed from, the caller's buffer of
    // inputCapacity() entries (16-byte aligned) from now on, the first count
    // of them already there; nullptr goes back to the mixer's own buffer.
    void useInputs(int16_t* buffer, int count) {
        inputBase_ = buffer != nullptr ? buffer : inputs_.data();
        inputCount_ = count;
    }
    int selectedCount() const { return selectedCount_; }
    // The number of the i-th selected set, as selectSet takes it.
    int selectedSet(int i) const {
        return int((selectedSets_[i] - weights_.data()) / inputCapacity_);
    }
    int input(int i) const { return inputBase_[i]; }
    const int16_t* weightSet(int k) const { return weights_.data() + int64_t(k) * inputCapacity_; }
    int output(int i) const { return outputs_[i]; }
    const LogitMixer* finalLayer() const { return finalLayer_.get(); }

  private:
    int32_t inputCapacity_;
    int32_t selectionCapacity_;
    AlignedArray<int16_t, 16> inputs_;
    int16_t* inputBase_;  // inputs_ or the buffer of useInputs
    AlignedArray<int16_t, 64> weights_;
    // The selected weight sets, and per set the error of the last training.
    AlignedArray<int16_t*> selectedSets_;
    AlignedArray<int32_t> errors_;
    int32_t selectedCount_ = 0;
    int32_t base_ = 0;
    int32_t inputCount_ = 0;
    int32_t trainedBit_ = 0;  // the bit of the last training, for the final layer
    AlignedArray<int32_t> outputs_;
    std::unique_ptr<LogitMixer> finalLayer_;
};

}  // namespace zelko
