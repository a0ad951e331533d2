// AVX2 forms of the mixer kernels: sixteen 16-bit lanes at a time, with one
// group of eight left over when the padded count is not a multiple of 16.
// Only these functions are compiled for AVX2; the program stays baseline.
#include <immintrin.h>

#include "model/primitives/mixer_kernels.h"
#include "model/primitives/mixer_kernels_x86.h"

namespace zelko {

__attribute__((target("avx2"))) int32_t dotProduct16Avx2(const int16_t* x, const int16_t* w,
                                                         int n) {
    const int end = paddedKernelCount(n);
    __m256i sum = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= end; i += 16) {
        __m256i xv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
        sum = _mm256_add_epi32(sum, _mm256_srai_epi32(_mm256_madd_epi16(xv, wv), 8));
    }
    __m128i total = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    if (i < end) total = _mm_add_epi32(total, dotProductGroup8(x + i, w + i));
    return horizontalSum32(total);
}

__attribute__((target("avx2"))) void adjustWeights16Avx2(const int16_t* x, int16_t* w, int n,
                                                         int err) {
    const int end = paddedKernelCount(n);
    const __m256i e = _mm256_set1_epi16(int16_t(err));
    const __m256i one = _mm256_set1_epi16(1);
    int i = 0;
    for (; i + 16 <= end; i += 16) {
        __m256i xv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
        __m256i p = _mm256_mulhi_epi16(_mm256_adds_epi16(xv, xv), e);
        p = _mm256_srai_epi16(_mm256_adds_epi16(p, one), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + i), _mm256_adds_epi16(wv, p));
    }
    if (i < end) adjustWeightsGroup8(x + i, w + i, _mm256_castsi256_si128(e));
}

}  // namespace zelko
