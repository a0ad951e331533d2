// One group of sixteen 16-bit lanes of each mixer kernel, for one weight set
// or several, shared by the AVX2 loops and the AVX-512 tails. Compiled for
// AVX2 only where inlined into a function built for it.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace zelko {

__attribute__((target("avx2"))) inline __m256i load16(const int16_t* x) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
}

__attribute__((target("avx2"))) inline __m256i shiftedPairSums16(__m256i xv, const int16_t* w) {
    return _mm256_srai_epi32(_mm256_madd_epi16(xv, load16(w)), 8);
}

__attribute__((target("avx2"))) inline __m256i dotProductGroup16(const int16_t* x,
                                                                 const int16_t* w) {
    return shiftedPairSums16(load16(x), w);
}

__attribute__((target("avx2"))) inline __m128i foldHalves(__m256i v) {
    return _mm_add_epi32(_mm256_extracti128_si256(v, 0), _mm256_extracti128_si256(v, 1));
}

__attribute__((target("avx2"))) inline void adjustGroup16(__m256i twiceX, int16_t* w, __m256i e) {
    __m256i wv = load16(w);
    __m256i p = _mm256_mulhi_epi16(twiceX, e);
    p = _mm256_srai_epi16(_mm256_adds_epi16(p, _mm256_set1_epi16(1)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), _mm256_adds_epi16(wv, p));
}

__attribute__((target("avx2"))) inline void adjustWeightsGroup16(const int16_t* x, int16_t* w,
                                                                 __m256i e) {
    __m256i xv = load16(x);
    adjustGroup16(_mm256_adds_epi16(xv, xv), w, e);
}

// Group i..i+15 of K weight sets against one load of the inputs, as the
// eight-lane forms in mixer_kernels_x86.h.
template <int K>
__attribute__((target("avx2"))) inline void dotProductSetsGroup16(const int16_t* x,
                                                                  const int16_t* const* w, int i,
                                                                  __m256i* sums) {
    __m256i xv = load16(x + i);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j)
        sums[j] = _mm256_add_epi32(sums[j], shiftedPairSums16(xv, w[j] + i));
}

template <int K>
__attribute__((target("avx2"))) inline void adjustWeightsSetsGroup16(const int16_t* x,
                                                                     int16_t* const* w, int i,
                                                                     const __m256i* e) {
    __m256i xv = load16(x + i);
    __m256i twiceX = _mm256_adds_epi16(xv, xv);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) adjustGroup16(twiceX, w[j] + i, e[j]);
}

}  // namespace zelko
