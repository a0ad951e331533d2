// Word and line model: word and text hashes, line positions, space and
// letter masks, and the 25 contexts built from them.
#include "model/word_line_model.h"

#include <algorithm>

#include "model/level_sizes.h"

namespace zelko {

// Once per byte, the last byte updates the word hashes, line starts and masks, and the contexts
// hashed from them go to the history map; on every bit the map then adds its inputs to the mixer.
// registerContexts advances the state as well as reading it, so it must run exactly once per byte,
// before predict is called for the first bit of the next one. predict leaves the word, line and
// mask state alone.
WordLineModel::WordLineModel(const BitContext& bc, LaggedXorGenerator& random)
    : bc_(bc), map_(levelSizes(bc.level).wordLineMapBytes, kContexts, random,
           bc.pagingFor(levelSizes(bc.level).wordLineMapBytes)) {}

void WordLineModel::registerContexts() {
    const BitContext& bc = bc_;
    uint32_t b1 = uint32_t(bc.byteBack(1));
    int l = foldCase(int(b1));
    uint32_t* w = wordHashes_;

    if (isLetter(l)) {
        // 8416 is 32 * 263, so each further letter moves older ones up five bits, and only the
        // last seven still affect the 32-bit hash.
        w[0] = w[0] * 8416u + uint32_t(l);
        // Never reset, so it runs across word ends. 15952 is 16 * 997, which moves older letters
        // up four bits: the 24-bit mask below keeps the last six letters, the 20-bit mask the last
        // five.
        textHash_ = textHash_ * 15952u + uint32_t(l);
    } else if (w[0] != 0) {
        // Several non-letters in a row shift the previous words only once.
        w[4] = w[3] * 19u;
        // Oldest slot first: each move reads a slot that the next one overwrites.
        w[3] = w[2] * 17u;
        w[2] = w[1] * 13u;
        w[1] = w[0] * 11u;
        w[0] = 0;
    }
    if (l == 10) {
        previousLineStart_ = lineStart_;
        // If the newline is the 10th byte coded, lineStart_ becomes 9 and column below starts at
        // 1.
        lineStart_ = int32_t(uint32_t(bc.bytesCoded) - 1);
    }
    uint32_t column =
        uint32_t(std::min(int32_t(uint32_t(bc.bytesCoded) - uint32_t(lineStart_)), 255));
    uint32_t above = uint32_t(bc.bufferAt(uint32_t(previousLineStart_) + column));
    uint32_t h = w[0] * 271u + b1;
    auto back = [&bc](int i) { return uint32_t(bc.byteBack(i)); };

    map_.setContext(h);
    map_.setContext(w[0]);
    map_.setContext(h + w[1]);
    map_.setContext(w[1] * 31u + w[0]);
    map_.setContext(w[2] * 29u + w[1] + h);
    map_.setContext(textHash_ & 16777215u);
    map_.setContext(textHash_ & 1048575u);
    map_.setContext(w[2] + h);
    map_.setContext(w[3] + h);
    map_.setContext(w[4] + h);
    map_.setContext((back(2) << 8) | back(4));
    map_.setContext((back(4) << 8) | back(3));
    map_.setContext((back(5) << 16) | (back(3) << 8) | b1);
    map_.setContext((back(6) << 16) | (back(4) << 8) | back(2));
    map_.setContext(w[1] + w[3] * 13u + h);
    map_.setContext(w[2] + w[3] * 23u + h);
    map_.setContext((column << 16) | (b1 << 8) | above);
    map_.setContext((b1 << 8) | above);
    map_.setContext((column << 8) | b1);
    map_.setContext(column);

    // The bit about to be shifted out is discounted first, so each count stays the number of set
    // bits in its mask, 0 to 32.
    if (spaceMask_ >> 31) --spaceCount_;
    if (letterMask_ >> 31) --letterCount_;
    spaceMask_ <<= 1;
    letterMask_ <<= 1;
    if (l == 32 || l == 10) {
        spaceMask_ |= 1;
        ++spaceCount_;
    } else if (isLetter(l)) {
        letterMask_ |= 1;
        ++letterCount_;
    }

    map_.setContext(spaceMask_ & 8191u);
    map_.setContext(uint32_t(spaceCount_ >> 1));
    map_.setContext(letterMask_ & 65535u);
    map_.setContext(uint32_t(letterCount_ >> 1));
    // spaceCount_ is at most 32, below 64, so no two pairs of counts collide: 20 letters and 5
    // spaces give 1285.
    map_.setContext(uint32_t(letterCount_ * 64 + spaceCount_));
}

void WordLineModel::predict(LogitMixer& mixer) {
    const BitContext& bc = bc_;
    map_.predictBit(mixer, bc.partialByte, bc.bitPosition, bc.byteBack(1), bc.codedBit);
}

}  // namespace zelko
