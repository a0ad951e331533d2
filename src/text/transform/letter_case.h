// Letters of a charset pair: case tests and conversions shared by the text
// encoder and decoder. ASCII letters always count; charset letters come from
// the pair's position and letter tables.
#pragma once

#include "text/dictionary/text_dictionary.h"

namespace zelko {

inline bool isLowerLetter(const TextDictionary& dictionary, int x, int pair) {
    return (x >= 'a' && x <= 'z') || dictionary.lowerPosition[pair][x] > 0;
}

inline bool isUpperLetter(const TextDictionary& dictionary, int x, int pair) {
    return (x >= 'A' && x <= 'Z') || dictionary.upperPosition[pair][x] > 0;
}

inline bool isAsciiLetter(int x) { return (x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z'); }

inline int upperOf(const TextDictionary& dictionary, int x, int pair) {
    if (x >= 'a' && x <= 'z') return x - 32;
    int p = dictionary.lowerPosition[pair][x];
    return p > 0 ? dictionary.upperLetter[pair][p] : x;
}

inline int lowerOf(const TextDictionary& dictionary, int x, int pair) {
    if (x >= 'A' && x <= 'Z') return x + 32;
    int p = dictionary.upperPosition[pair][x];
    return p > 0 ? dictionary.lowerLetter[pair][p] : x;
}

// A pair 0 letter in the file's own pair s > 0.
inline int fromPairZero(const TextDictionary& dictionary, int x, int s) {
    if (int p = dictionary.lowerPosition[0][x]; p > 0) return dictionary.lowerLetter[s][p];
    if (int p = dictionary.upperPosition[0][x]; p > 0) return dictionary.upperLetter[s][p];
    return x;
}

}  // namespace zelko
