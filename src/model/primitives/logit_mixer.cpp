// The two-layer mixer: first-layer dot products squashed to probabilities,
// their logits combined by a single-set final layer.
#include "model/primitives/logit_mixer.h"

#include "model/primitives/numeric_tables.h"

namespace zelko {

LogitMixer::LogitMixer(int inputs, int weightSets, int selections, int initialWeight)
    : inputCapacity_((inputs + 7) & ~7),
      weightSetCount_(weightSets),
      selectionCapacity_(selections),
      inputs_(inputCapacity_),
      weights_(inputCapacity_ * weightSets),
      selectedSets_(selections),
      errors_(selections),
      outputs_(selections) {
    for (int32_t i = 0; i < weights_.size(); ++i) weights_[i] = int16_t(initialWeight);
    for (int32_t i = 0; i < selectionCapacity_; ++i) outputs_[i] = 2048;
    if (selections > 1) finalLayer_ = std::make_unique<LogitMixer>(selections, 1, 1, 32767);
}

int LogitMixer::mixOutput() {
    while (inputCount_ & 7) inputs_[inputCount_++] = 0;
    if (finalLayer_) {
        finalLayer_->trainWeights(trainedBit_);
        // The dot products land in outputs_ and are squashed in place.
        dotProduct16Sets(inputs_.data(), selectedSets_.data(), selectedCount_, inputCount_,
                         outputs_.data());
        int16_t* logits = finalLayer_->claimInputs(selectedCount_);
        for (int32_t i = 0, count = selectedCount_; i < count; ++i) {
            outputs_[i] = logistic(outputs_[i] >> 5);
            logits[i] = int16_t(logit(outputs_[i]));
        }
        finalLayer_->selectWeightSet(0, 1);
        return finalLayer_->mixOutput();
    }
    outputs_[0] = logistic(dotProduct16(inputs_.data(), weights_.data(), inputCount_) >> 8);
    return outputs_[0];
}

void LogitMixer::trainWeights(int bit) {
    trainedBit_ = bit;
    int32_t err0 = bit * 4096;
    for (int32_t i = 0; i < selectedCount_; ++i) errors_[i] = (err0 - outputs_[i]) * 7;
    adjustWeights16Sets(inputs_.data(), selectedSets_.data(), selectedCount_, inputCount_,
                        errors_.data());
    selectedCount_ = base_ = inputCount_ = 0;
}

}  // namespace zelko
