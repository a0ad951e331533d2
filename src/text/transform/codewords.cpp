// The three tiers of codewords, written from the table of code bytes.
#include "text/transform/codewords.h"

namespace zelko {

// Turns a word number into code bytes by its zero-based index k, the inverse of readCodeword.
Codeword codewordOf(const TextDictionary& dictionary, int32_t wordNumber) {
    const int32_t k = wordNumber - 1;
    const int32_t* code = dictionary.codeBytes;
    if (k < endTierSize) return {{uint8_t(code[k])}, 1};
    if (k < threeByteBase) {
        const int32_t j = k - endTierSize;
        return {{uint8_t(code[middleTierStart + j / endTierSize]), uint8_t(code[j % endTierSize])},
                2};
    }
    // Word 43600 has k = 43599 and j = 40959, which gives positions 127, 111 and 79, the last of
    // each tier.
    const int32_t j = k - threeByteBase;
    return {{uint8_t(code[startTierStart + j / twoByteWords]),
             uint8_t(code[middleTierStart + j % twoByteWords / endTierSize]),
             uint8_t(code[j % endTierSize])},
            3};
}

}  // namespace zelko
