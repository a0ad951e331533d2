// The bit predictor the coder asks before every bit: the model ensemble's
// probability, refined by a chain of adaptive probability stages.
#pragma once

#include <cstdint>

namespace zelko {

class BitPredictor {
public:
    // The chance, in 1/4096, that the next bit is 1; 2048 before the first bit.
    int probabilityOfOne() const { return probability_; }
    // Called exactly once after every coded bit, with bitContext.codedBit set.
    void learn();

private:
    int32_t probability_ = 2048;
};

}  // namespace zelko
