// One group of eight 16-bit lanes of each mixer kernel, shared by the SSE2
// loop and the AVX2 tail.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace zelko {

// Per-pair multiply-add (a pair sum wraps like the instruction), then the
// per-pair arithmetic shift by 8.
inline __m128i dotProductGroup8(const int16_t* x, const int16_t* w) {
    __m128i xv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    return _mm_srai_epi32(_mm_madd_epi16(xv, wv), 8);
}

inline int32_t horizontalSum32(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
}

// e holds the error in every lane.
inline void adjustWeightsGroup8(const int16_t* x, int16_t* w, __m128i e) {
    __m128i xv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    __m128i p = _mm_mulhi_epi16(_mm_adds_epi16(xv, xv), e);
    p = _mm_srai_epi16(_mm_adds_epi16(p, _mm_set1_epi16(1)), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_adds_epi16(wv, p));
}

}  // namespace zelko
