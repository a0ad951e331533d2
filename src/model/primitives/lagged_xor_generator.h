// The random source of bit-history promotion: a lagged XOR generator over 64
// words with fixed seeds, so encoder and decoder draw the same sequence.
#pragma once

#include <cstdint>

namespace zelko {

class LaggedXorGenerator {
  public:
    // Seeds the 64 words; a new generator always draws the same sequence.
    constexpr LaggedXorGenerator() : words_{}, step_(0) {
        words_[0] = 123456789u;
        words_[1] = 987654321u;
        for (int i = 2; i < 64; ++i) words_[i] = ((words_[i - 2] * 23u) >> 4) + words_[i - 1] * 11u;
    }

    // Advances the step counter and overwrites one word with the XOR of two
    // others; returns the word just written.
    uint32_t next() {
        uint32_t c = uint32_t(step_) + 1u;
        step_ = int32_t(c);
        words_[c & 63] = words_[(c - 24) & 63] ^ words_[(c + 9) & 63];
        return words_[c & 63];
    }

    uint32_t word(int i) const { return words_[i]; }
    // Draws made so far (wrapping): a draw's value depends on this alone.
    uint32_t draws() const { return uint32_t(step_); }

  private:
    uint32_t words_[64];
    int32_t step_;
};

}  // namespace zelko
