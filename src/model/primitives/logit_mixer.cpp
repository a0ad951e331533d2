// The two-layer mixer: first-layer dot products squashed to probabilities,
// their logits combined by a single-set final layer.
#include "model/primitives/logit_mixer.h"

#include <algorithm>

#include "model/primitives/numeric_tables.h"

namespace zelko {

// Each bit runs in two steps: mixOutput turns the gathered inputs into a probability, then
// trainWeights corrects the selected sets by their errors and clears inputs and selections. With
// several selections the final layer learns one step late, at the start of the next mixOutput,
// from the bit kept in trainedBit_. Its own inputs and output must stay untouched until then.
LogitMixer::LogitMixer(int inputs, int weightSets, int selections, int initialWeight)
    : inputCapacity_((inputs + 7) & ~7),
      selectionCapacity_(selections),
      inputs_(inputCapacity_),
      inputBase_(inputs_.data()),
      weights_(inputCapacity_ *
               (kWeightSetMask < 0 ? weightSets : std::min(weightSets, kWeightSetMask + 1))),
      selectedSets_(selections),
      errors_(selections),
      outputs_(selections) {
    std::fill_n(weights_.data(), std::min(weights_.size(), inputCapacity_), int16_t(initialWeight));
    repeatPattern(weights_.data(), inputCapacity_, weights_.size());
    std::fill_n(outputs_.data(), selectionCapacity_, 2048);
    if (selections > 1) finalLayer_ = std::make_unique<LogitMixer>(selections, 1, 1, 32767);
}

int LogitMixer::mixOutput() {
    if (finalLayer_) {
        finalLayer_->trainWeights(trainedBit_);
        mixFirstLayer();
        return mixFinalLayer(*finalLayer_, outputs_.data(), selectedCount_);
    }
    while (inputCount_ & 7) inputBase_[inputCount_++] = 0;
    // Together with the kernel's shift by 8 this divides by 65536, so a weight of 32767 counts as
    // about one half.
    outputs_[0] = logistic(dotProduct16(inputBase_, weights_.data(), inputCount_) >> 8);
    return outputs_[0];
}

void LogitMixer::mixFirstLayer() {
    while (inputCount_ & 7) inputBase_[inputCount_++] = 0;
    // The dot products land in outputs_ and are squashed in place.
    dotProduct16Sets(inputBase_, selectedSets_.data(), selectedCount_, inputCount_,
                     outputs_.data());
    for (int32_t i = 0, count = selectedCount_; i < count; ++i)
        outputs_[i] = logistic(outputs_[i] >> 5);
}

int LogitMixer::mixFinalLayer(LogitMixer& finalLayer, const int32_t* outputs, int count) {
    int16_t* logits = finalLayer.claimInputs(count);
    for (int i = 0; i < count; ++i) logits[i] = int16_t(logit(outputs[i]));
    // mixOutput reads the weights directly; this selection is what gives the next trainWeights a
    // set to adjust.
    finalLayer.selectWeightSet(0, 1);
    return finalLayer.mixOutput();
}

void LogitMixer::trainWeights(int bit) {
    trainedBit_ = bit;
    int32_t err0 = bit * 4096;
    // An output of 3000 gives 7672 for a 1 and -21000 for a 0; the magnitude stays within 28672,
    // so the kernel's 16-bit error holds it.
    for (int32_t i = 0; i < selectedCount_; ++i) errors_[i] = (err0 - outputs_[i]) * 7;
    adjustWeights16Sets(inputBase_, selectedSets_.data(), selectedCount_, inputCount_,
                        errors_.data());
    discardInputs();
}

}  // namespace zelko
