// Codewords: a dictionary word number as one to three code bytes. The first
// 80 code bytes end a codeword, the next 32 begin a two-byte one or are the
// middle of a three-byte one, the last 16 begin a three-byte one.
#pragma once

#include <cstdint>

#include "text/dictionary/text_dictionary.h"

namespace zelko {

constexpr int32_t endTierSize = 80;                            // code byte positions 0..79
constexpr int32_t middleTierStart = 80;                        // positions 80..111
constexpr int32_t startTierStart = 112;                        // positions 112..127
constexpr int32_t twoByteWords = 2560;                         // 32 x 80 numbers after the first 80
constexpr int32_t threeByteBase = endTierSize + twoByteWords;  // 2640

struct Codeword {
    uint8_t bytes[3];
    int32_t length;
};

// The codeword of word number n (1..maxWordNumber) in the current code bytes.
Codeword codewordOf(const TextDictionary& dictionary, int32_t wordNumber);

// Reads a codeword that begins with the code byte first, taking its further
// bytes from fetch (which answers -1 at the end of the body). Returns the word
// number it names, unchecked against wordCount, or 0 when the body ended
// inside it.
template <class Fetch>
int32_t readCodeword(const TextDictionary& dictionary, int first, Fetch&& fetch) {
    const int32_t i0 = dictionary.codeIndex[first];
    if (i0 < endTierSize) return i0 + 1;
    int32_t base = i0 < startTierStart ? (i0 - middleTierStart) * endTierSize
                                       : (i0 - startTierStart) * twoByteWords;
    const int second = fetch();
    if (second < 0) return 0;
    const int32_t i1 = dictionary.codeIndex[second];
    if (i1 < endTierSize) return base + i1 + endTierSize + 1;
    base += (i1 - middleTierStart) * endTierSize;
    const int third = fetch();
    if (third < 0) return 0;
    return base + dictionary.codeIndex[third] + threeByteBase + 1;
}

}  // namespace zelko
