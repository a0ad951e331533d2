// Letters of a charset pair: case tests and conversions shared by the text
// encoder and decoder. ASCII letters always count; charset letters come from
// the pair's position and letter tables.
#pragma once

#include "text/dictionary/wrt_state.h"

namespace zelko {

inline bool isLowerLetter(const WrtState& state, int x, int pair) {
    return (x >= 'a' && x <= 'z') || state.lowerPosition[pair][x] > 0;
}

inline bool isUpperLetter(const WrtState& state, int x, int pair) {
    return (x >= 'A' && x <= 'Z') || state.upperPosition[pair][x] > 0;
}

inline bool isAsciiLetter(int x) { return (x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z'); }

inline int upperOf(const WrtState& state, int x, int pair) {
    if (x >= 'a' && x <= 'z') return x - 32;
    int p = state.lowerPosition[pair][x];
    return p > 0 ? state.upperLetter[pair][p] : x;
}

inline int lowerOf(const WrtState& state, int x, int pair) {
    if (x >= 'A' && x <= 'Z') return x + 32;
    int p = state.upperPosition[pair][x];
    return p > 0 ? state.lowerLetter[pair][p] : x;
}

// A pair 0 letter in the file's own pair s > 0.
inline int fromPairZero(const WrtState& state, int x, int s) {
    if (int p = state.lowerPosition[0][x]; p > 0) return state.lowerLetter[s][p];
    if (int p = state.upperPosition[0][x]; p > 0) return state.upperLetter[s][p];
    return x;
}

}  // namespace zelko
