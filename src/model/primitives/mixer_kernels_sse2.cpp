// SSE2 forms of the mixer kernels, eight 16-bit lanes at a time.
#include "model/primitives/mixer_kernels.h"

#ifdef ZELKO_X86_KERNELS
#include "model/primitives/mixer_kernels_x86.h"

namespace zelko {
namespace {

struct DotProductSetsSse2 {
    template <int K>
    static void run(const int16_t* x, const int16_t* const* sets, int n, int32_t* dots) {
        const int16_t* w[K];
        copySetPointers<K>(sets, w);
        __m128i sums[K] = {};
        // The last group runs past n when n is not a multiple of 8: n = 20 reads lanes 0..23, so
        // the inputs and every set need storage up to there.
        for (int i = 0; i < n; i += 8) dotProductSetsGroup8<K>(x, w, i, sums);
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j) dots[j] = horizontalSum32(sums[j]);
    }
};

struct AdjustWeightsSetsSse2 {
    template <int K>
    static void run(const int16_t* x, int16_t* const* sets, int n, const int32_t* errs) {
        int16_t* w[K];
        copySetPointers<K>(sets, w);
        __m128i e[K];
#pragma GCC unroll 8
        // Only the low 16 bits of an error count: 40000 acts as -25536, as in the scalar form.
        for (int j = 0; j < K; ++j) e[j] = _mm_set1_epi16(int16_t(errs[j]));
        for (int i = 0; i < n; i += 8) adjustWeightsSetsGroup8<K>(x, w, i, e);
    }
};

}  // namespace

int32_t dotProduct16Sse2(const int16_t* x, const int16_t* w, int n) {
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < n; i += 8) sum = _mm_add_epi32(sum, dotProductGroup8(x + i, w + i));
    return horizontalSum32(sum);
}

void adjustWeights16Sse2(const int16_t* x, int16_t* w, int n, int err) {
    const __m128i e = _mm_set1_epi16(int16_t(err));
    // Input 100 with error 1000 gives 200000 >> 16 = 3, then (3 + 1) >> 1 = 2 is added to the
    // weight. A zero input gives 0, so zero padding past n leaves its weights unchanged.
    for (int i = 0; i < n; i += 8) adjustWeightsGroup8(x + i, w + i, e);
}

// Sixteen sets run as passes of 7, 7 and 2; zero sets leave dots untouched.
const DotProduct16SetsFn dotProduct16SetsSse2 =
    runInPasses<DotProductSetsSse2, const int16_t, int32_t>;
const AdjustWeights16SetsFn adjustWeights16SetsSse2 =
    runInPasses<AdjustWeightsSetsSse2, int16_t, const int32_t>;

}  // namespace zelko

#endif  // ZELKO_X86_KERNELS
