// AVX-512 forms of the multi-set mixer kernels: thirty-two 16-bit lanes at a
// time; the at most 24 lanes left over when the padded count is not a
// multiple of 32 go through one AVX2 group of sixteen and one SSE2 group of
// eight. The single set, which only the final layer's eight inputs use, keeps
// the AVX2 kernels. Only these functions are compiled for AVX-512 (F and BW).
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start some results from a vector left
// undefined on purpose, which its uninitialised-use warnings report.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "model/primitives/mixer_kernels.h"

#ifdef ZELKO_X86_KERNELS
#include "model/primitives/mixer_kernels_avx2.h"
#include "model/primitives/mixer_kernels_x86.h"

namespace zelko {
namespace {

__attribute__((target("avx512f,avx512bw"))) inline __m512i load32(const int16_t* x) {
    return _mm512_loadu_si512(x);
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i shiftedPairSums32(__m512i xv,
                                                                             const int16_t* w) {
    return _mm512_srai_epi32(_mm512_madd_epi16(xv, load32(w)), 8);
}

__attribute__((target("avx512f,avx512bw"))) inline __m256i foldHalves512(__m512i v) {
    return _mm256_add_epi32(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
}

__attribute__((target("avx512f,avx512bw"))) inline void adjustGroup32(__m512i twiceX, int16_t* w,
                                                                      __m512i e) {
    __m512i wv = load32(w);
    __m512i p = _mm512_mulhi_epi16(twiceX, e);
    p = _mm512_srai_epi16(_mm512_adds_epi16(p, _mm512_set1_epi16(1)), 1);
    _mm512_storeu_si512(w, _mm512_adds_epi16(wv, p));
}

struct DotProductSetsAvx512 {
    template <int K>
    __attribute__((target("avx512f,avx512bw"))) static void run(const int16_t* x,
                                                                const int16_t* const* sets, int n,
                                                                int32_t* dots) {
        const int end = paddedKernelCount(n);
        const int16_t* w[K];
        copySetPointers<K>(sets, w);
        __m512i sums[K] = {};
        const int wholeEnd = end & ~31;
        for (int i = 0; i < wholeEnd; i += 32) {
            __m512i xv = load32(x + i);
#pragma GCC unroll 8
            for (int j = 0; j < K; ++j)
                sums[j] = _mm512_add_epi32(sums[j], shiftedPairSums32(xv, w[j] + i));
        }
        int i = wholeEnd;
        __m256i sums16[K];
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j) sums16[j] = foldHalves512(sums[j]);
        if (i + 16 <= end) {
            dotProductSetsGroup16<K>(x, w, i, sums16);
            i += 16;
        }
        __m128i totals[K];
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j) totals[j] = foldHalves(sums16[j]);
        if (i < end) dotProductSetsGroup8<K>(x, w, i, totals);
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j) dots[j] = horizontalSum32(totals[j]);
    }
};

struct AdjustWeightsSetsAvx512 {
    template <int K>
    __attribute__((target("avx512f,avx512bw"))) static void run(const int16_t* x,
                                                                int16_t* const* sets, int n,
                                                                const int32_t* errs) {
        const int end = paddedKernelCount(n);
        int16_t* w[K];
        copySetPointers<K>(sets, w);
        __m512i e[K];
        __m256i e16[K];
        __m128i e8[K];
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j) {
            e[j] = _mm512_set1_epi16(int16_t(errs[j]));
            e16[j] = _mm512_castsi512_si256(e[j]);
            e8[j] = _mm512_castsi512_si128(e[j]);
        }
        int i = 0;
        for (; i + 32 <= end; i += 32) {
            __m512i xv = load32(x + i);
            __m512i twiceX = _mm512_adds_epi16(xv, xv);
#pragma GCC unroll 8
            for (int j = 0; j < K; ++j) adjustGroup32(twiceX, w[j] + i, e[j]);
        }
        if (i + 16 <= end) {
            adjustWeightsSetsGroup16<K>(x, w, i, e16);
            i += 16;
        }
        if (i < end) adjustWeightsSetsGroup8<K>(x, w, i, e8);
    }
};

}  // namespace

const DotProduct16SetsFn dotProduct16SetsAvx512 =
    runInPasses<DotProductSetsAvx512, const int16_t, int32_t>;
const AdjustWeights16SetsFn adjustWeights16SetsAvx512 =
    runInPasses<AdjustWeightsSetsAvx512, int16_t, const int32_t>;

}  // namespace zelko

#endif  // ZELKO_X86_KERNELS
