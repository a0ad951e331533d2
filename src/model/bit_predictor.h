// The bit predictor the coder asks before every bit: the model ensemble's
// probability, refined by a chain of adaptive probability stages.
#pragma once

#include <cstdint>

namespace zelko {

// Scrambles three byte contexts into one refiner context.
inline uint32_t mixHash3(uint32_t x, uint32_t y, uint32_t z) {
    uint32_t h = x * 110002499u + y * 30005491u + z * 50004239u;
    return h ^ (h >> 9) ^ (x >> 2) ^ (y >> 3) ^ (z >> 4);
}

// The refiners' learning rate slows as the run grows: 6, then 7 after
// 1048576 bytes, then 8 after 2097152.
inline int refinedRate(int32_t bytesCoded) {
    return 6 + (bytesCoded > 1048576) + (bytesCoded > 2097152);
}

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
