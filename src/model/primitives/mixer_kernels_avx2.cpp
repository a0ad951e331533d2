// AVX2 forms of the mixer kernels: sixteen 16-bit lanes at a time, with one
// group of eight left over when the padded count is not a multiple of 16.
// Only these functions are compiled for AVX2; the program stays baseline.
#include "model/primitives/mixer_kernels.h"

#ifdef ZELKO_X86_KERNELS
#include "model/primitives/mixer_kernels_avx2.h"
#include "model/primitives/mixer_kernels_x86.h"

namespace zelko {
namespace {

struct DotProductSetsAvx2 {
    template <int K>
    __attribute__((target("avx2"))) static void run(const int16_t* x, const int16_t* const* sets,
                                                    int n, int32_t* dots) {
        const int end = paddedKernelCount(n);
        const int16_t* w[K];
        copySetPointers<K>(sets, w);
        __m256i sums[K] = {};
        const int wholeEnd = end & ~15;
        // Two chunks a turn halve the loop's own instructions (counted: 4%
        // fewer for seven sets of 392 inputs).
#pragma GCC unroll 2
        for (int i = 0; i < wholeEnd; i += 16) dotProductSetsGroup16<K>(x, w, i, sums);
        const int i = wholeEnd;
        __m128i totals[K];
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j) totals[j] = foldHalves(sums[j]);
        if (i < end) dotProductSetsGroup8<K>(x, w, i, totals);
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j) dots[j] = horizontalSum32(totals[j]);
    }
};

struct AdjustWeightsSetsAvx2 {
    template <int K>
    __attribute__((target("avx2"))) static void run(const int16_t* x, int16_t* const* sets, int n,
                                                    const int32_t* errs) {
        const int end = paddedKernelCount(n);
        int16_t* w[K];
        copySetPointers<K>(sets, w);
        __m256i e[K];
        __m128i e8[K];
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j) {
            e[j] = _mm256_set1_epi16(int16_t(errs[j]));
            e8[j] = _mm256_castsi256_si128(e[j]);
        }
        int i = 0;
        // Two chunks a turn, as in the dot product: 3% fewer instructions.
#pragma GCC unroll 2
        for (; i + 16 <= end; i += 16) adjustWeightsSetsGroup16<K>(x, w, i, e);
        if (i < end) adjustWeightsSetsGroup8<K>(x, w, i, e8);
    }
};

}  // namespace

__attribute__((target("avx2"))) int32_t dotProduct16Avx2(const int16_t* x, const int16_t* w,
                                                         int n) {
    const int end = paddedKernelCount(n);
    __m256i sum = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= end; i += 16) sum = _mm256_add_epi32(sum, dotProductGroup16(x + i, w + i));
    __m128i total = foldHalves(sum);
    if (i < end) total = _mm_add_epi32(total, dotProductGroup8(x + i, w + i));
    return horizontalSum32(total);
}

__attribute__((target("avx2"))) void adjustWeights16Avx2(const int16_t* x, int16_t* w, int n,
                                                         int err) {
    const int end = paddedKernelCount(n);
    const __m256i e = _mm256_set1_epi16(int16_t(err));
    int i = 0;
    for (; i + 16 <= end; i += 16) adjustWeightsGroup16(x + i, w + i, e);
    if (i < end) adjustWeightsGroup8(x + i, w + i, _mm256_castsi256_si128(e));
}

const DotProduct16SetsFn dotProduct16SetsAvx2 =
    runInPasses<DotProductSetsAvx2, const int16_t, int32_t>;
const AdjustWeights16SetsFn adjustWeights16SetsAvx2 =
    runInPasses<AdjustWeightsSetsAvx2, int16_t, const int32_t>;

}  // namespace zelko

#endif  // ZELKO_X86_KERNELS
