// The two-layer mixer: first-layer dot products squashed to probabilities,
// their logits combined by a single-set final layer.
#include "model/primitives/logit_mixer.h"

#include "model/bit_context.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {

LogitMixer::LogitMixer(int inputs, int weightSets, int selections, int initialWeight)
    : inputCapacity_((inputs + 7) & ~7),
      weightSetCount_(weightSets),
      selectionCapacity_(selections),
      inputs_(inputCapacity_),
      weights_(inputCapacity_ * weightSets),
      selected_(selections),
      outputs_(selections) {
    prefetchBytes_ = inputCapacity_ * 2;
    for (int32_t i = 0; i < weights_.size(); ++i) weights_[i] = int16_t(initialWeight);
    for (int32_t i = 0; i < selectionCapacity_; ++i) outputs_[i] = 2048;
    if (selections > 1) finalLayer_ = std::make_unique<LogitMixer>(selections, 1, 1, 32767);
}

int LogitMixer::mixOutput() {
    while (inputCount_ & 7) inputs_[inputCount_++] = 0;
    prefetchBytes_ = inputCount_ * 2;
    if (finalLayer_) {
        finalLayer_->trainWeights();
        for (int32_t i = 0; i < selectedCount_; ++i) {
            const int16_t* set = weights_.data() + selected_[i] * inputCapacity_;
            outputs_[i] = logistic(dotProduct16(inputs_.data(), set, inputCount_) >> 5);
            finalLayer_->addInput(logit(outputs_[i]));
        }
        finalLayer_->selectWeightSet(0, 1);
        return finalLayer_->mixOutput();
    }
    outputs_[0] = logistic(dotProduct16(inputs_.data(), weights_.data(), inputCount_) >> 8);
    return outputs_[0];
}

void LogitMixer::trainWeights() {
    int32_t err0 = bitContext.codedBit * 4096;
    for (int32_t i = 0; i < selectedCount_; ++i) {
        int16_t* set = weights_.data() + selected_[i] * inputCapacity_;
        adjustWeights16(inputs_.data(), set, inputCount_, (err0 - outputs_[i]) * 7);
    }
    selectedCount_ = base_ = inputCount_ = 0;
}

}  // namespace zelko
